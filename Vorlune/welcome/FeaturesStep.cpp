/*
 * Shows four feature rows, each a symbol, a bold title and a text. The constructor makes the rows
 * once with empty texts and collects those labels in m_texts; refresh() then fills them by
 * position. The first two sentences name the user's shortcuts and so can change between refreshes,
 * while the other two are fixed.
 */
#include "Vorlune/welcome/FeaturesStep.h"

#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/SymbolMark.h"
#include "Vorlune/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vorlune::app {

// The settings are kept by reference and read again in refresh(), so they must outlive the step.
// The board callback may be empty; refresh() has a wording for that.
FeaturesStep::FeaturesStep(AppSettings &settings, std::function<QString()> boardShortcut, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_boardShortcut(std::move(boardShortcut))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::pagePadding, Theme::pagePadding, Theme::pagePadding, Theme::pagePadding);
    column->setSpacing(14);
    // Each feature with the symbol that says what it is about.
    const std::pair<QString, const char16_t *> features[] = {
        {QStringLiteral("Say a name"), u"mic.fill"},
        {QStringLiteral("Or see them all"), u"square.grid.2x2"},
        {QStringLiteral("Always know where you are"), u"mappin"},
        {QStringLiteral("Optional extras"), u"sparkles"},
    };
    // The order of features fixes the order of m_texts, and refresh() writes to indices 0 to 3.
    // Adding, removing or moving a feature means changing refresh() too.
    for (const auto &[title, symbol] : features) {
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        auto *mark = new QLabel(this);
        // The pixmap is drawn once, for the pixel ratio at construction; refresh() does not draw
        // it again.
        mark->setPixmap(symbolMark(symbol, title.left(1), Palette::accent(), 28, devicePixelRatioF()));
        mark->setFixedSize(28, 28);
        line->addWidget(mark, 0, Qt::AlignTop);
        auto *row = new QVBoxLayout;
        row->setSpacing(2);
        line->addLayout(row, 1);
        auto *heading = new QLabel(title, this);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        auto *text = new QLabel(this);
        text->setWordWrap(true);
        // The texts include shortcut names composed at run time. As plain text, a character such
        // as < is shown as it is and not taken for markup.
        text->setTextFormat(Qt::PlainText);
        row->addWidget(heading);
        row->addWidget(text);
        column->addLayout(line);
        m_texts.append(text);
    }
    column->addStretch(1);
    refresh();
}

// With no combination stored the sentence still reads well: "Press the shortcut and say a desktop
// name."
QString FeaturesStep::sayANameText(const AppSettings &settings)
{
    const auto combination = StoredShortcuts::combination(settings, ShortcutName::voiceListen);
    const QString keys = combination ? GlobalShortcuts::description(*combination) : QStringLiteral("the shortcut");
    return QStringLiteral("Press ") + keys
        + QStringLiteral(" and say a desktop name. Recognition happens on this computer; nothing is sent anywhere.");
}

QString FeaturesStep::boardText(const QString &boardShortcut)
{
    return QStringLiteral("Tap ") + boardShortcut
        + QStringLiteral(" for the Board: every desktop on one screen. Click one, or type a few letters and press "
                         "Return. Tap twice quickly to jump back.");
}

void FeaturesStep::refresh()
{
    m_texts[0]->setText(sayANameText(m_settings));
    m_texts[1]->setText(boardText(m_boardShortcut ? m_boardShortcut() : QStringLiteral("the Board shortcut")));
    m_texts[2]->setText(QStringLiteral("The tray icon shows the current desktop, and its menu lists every name."));
    m_texts[3]->setText(
        QStringLiteral("Time tracking per desktop, per-desktop notes, and automations when you arrive or leave."));
}

// Read back from the labels, so the result is what the last refresh() wrote, not the present
// shortcuts.
QStringList FeaturesStep::texts() const
{
    QStringList result;
    for (const QLabel *text : m_texts)
        result << text->text();
    return result;
}

} // namespace vorlune::app

#include "moc_FeaturesStep.cpp"
