/*
 * Builds a row of checkable buttons, one for every desktop scope the model offers, and keeps it in
 * step with the model. A click goes through the button group to choose(), which stores the tag in
 * the model; the model's signals come back through refresh(), which rebuilds the buttons when the
 * choices differ and then checks the one for the current scope. The model owns the choice, and the
 * buttons only mirror it.
 */
#include "Vorlune/board/BoardScopeChips.h"

#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/Theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

namespace vorlune::app {

namespace {

// Each button carries its scope tag in this dynamic property, since its text is only the label.
const char *const tagProperty = "scopeTag";

const QString segmentStyle = QStringLiteral(
    "QPushButton { color: %1; background: %2; border: 1px solid %3;"
    " padding: 5px 14px; font-size: %4px; }"
    "QPushButton:checked { background: %5; font-weight: 600; }")
    .arg(Theme::css(Theme::primaryText), Theme::css(Theme::withAlpha(Theme::primaryText, 18)),
         Theme::css(Theme::hairline), QString::number(Theme::bodyPixelSize),
         Theme::css(Theme::withAlpha(Theme::primaryText, 60)));

} // namespace

BoardScopeChips::BoardScopeChips(BoardModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_row(new QHBoxLayout(this)), m_group(new QButtonGroup(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group->setExclusive(true);
    setStyleSheet(segmentStyle);
    setAccessibleName(QStringLiteral("Display"));
    // A change of segment toggles two buttons, the old one off and the new one on; only the latter
    // counts as a choice.
    connect(m_group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *button, bool on) {
        if (on)
            choose(button->property(tagProperty).toString());
    });
    connect(&m_model, &BoardModel::scopeChanged, this, &BoardScopeChips::refresh);
    connect(&m_model, &BoardModel::resultsChanged, this, &BoardScopeChips::refresh);
    refresh();
}

QStringList BoardScopeChips::tags() const
{
    QStringList all{BoardModel::allScopeTag};
    for (const auto &[id, name] : m_model.scopeChoices())
        all.append(id);
    return all;
}

QStringList BoardScopeChips::labels() const
{
    QStringList all;
    for (QAbstractButton *button : m_group->buttons())
        all.append(button->text());
    return all;
}

QString BoardScopeChips::checkedTag() const
{
    QAbstractButton *checked = m_group->checkedButton();
    return checked ? checked->property(tagProperty).toString() : QString();
}

// The refresh does not wait for a signal of the model: the checked segment goes back to whatever
// scope the model now holds.
void BoardScopeChips::choose(const QString &tag)
{
    m_model.setScopeTag(tag);
    refresh();
}

void BoardScopeChips::refresh()
{
    QList<std::pair<QString, QString>> segments{{BoardModel::allScopeTag, QStringLiteral("All")}};
    segments.append(m_model.scopeChoices());
    QStringList wanted;
    // Tag and label are compared together, so a renamed display rebuilds the row as a new, removed
    // or moved one does.
    for (const auto &segment : segments)
        wanted.append(segment.first + QLatin1Char('\n') + segment.second);
    QStringList present;
    for (QAbstractButton *button : m_group->buttons())
        present.append(button->property(tagProperty).toString() + QLatin1Char('\n') + button->text());
    if (wanted != present) {
        for (QAbstractButton *button : m_group->buttons()) {
            // Taken out of the group at once, because deletion waits for the event loop: this can
            // run inside the toggled signal of the very button being replaced.
            m_group->removeButton(button);
            button->deleteLater();
        }
        for (const auto &[tag, label] : segments) {
            auto *button = new QPushButton(label, this);
            button->setCheckable(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setProperty(tagProperty, tag);
            m_group->addButton(button);
            m_row->addWidget(button);
        }
    }
    const QString current = m_model.scopeTag();
    // Showing the chosen scope chooses nothing.
    const QSignalBlocker quiet(m_group);
    for (QAbstractButton *button : m_group->buttons())
        button->setChecked(button->property(tagProperty).toString() == current);
}

} // namespace vorlune::app

#include "moc_BoardScopeChips.cpp"
