/*
 * Shows a searchable list of desktop entries in a dialog and hands back the one highlighted when
 * the user accepts. choose() gathers the entries, runs the dialog and reads selected() while the
 * dialog still exists. Rows carry their position in m_applications, which filter(), showIcons()
 * and selected() use to get back to the entry. Rows are hidden, not removed, so those positions
 * stay valid while the user searches.
 */
#include "Vorlune/automations/ApplicationPicker.h"

#include "Vorlune/state/ApplicationLookup.h"
#include "Vorlune/widgets/LetterBadge.h"
#include "Vorlune/widgets/Theme.h"
#include "Vorlune/widgets/WindowActivation.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

constexpr int indexRole = Qt::UserRole + 1;
constexpr int iconShownRole = Qt::UserRole + 2;

QIcon letterIcon(const QString &name, const QPalette &palette)
{
    // Drawn at 48 pixels, twice the list's icon size of 24, which leaves detail for screens with a
    // scale of 2.
    constexpr int side = 48;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette.color(QPalette::Text);
    LetterBadge{Theme::withAlpha(ink, 46), ink}.paint(painter, QRectF(0, 0, side, side), name.left(1).toUpper());
    return QIcon(pixmap);
}

} // namespace

ApplicationPicker::ApplicationPicker(QList<DesktopEntry> applications, QWidget *parent)
    : QDialog(parent)
    , m_applications(std::move(applications))
    , m_icons(std::make_unique<ApplicationLookup>(QStringList()))
{
    setWindowTitle(QStringLiteral("Choose an application"));
    resize(420, 480);
    auto *layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(QStringLiteral("Search applications"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(24, 24));
    m_list->setAccessibleName(QStringLiteral("Applications"));
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    for (qsizetype i = 0; i < m_applications.size(); ++i) {
        const DesktopEntry &entry = m_applications[i];
        auto *item = new QListWidgetItem(letterIcon(entry.name, palette()), entry.name, m_list);
        item->setToolTip(entry.id);
        item->setData(indexRole, int(i));
    }
    // Set before the first showIcons(), which asks for the icons, so that an icon read later finds
    // this handler in place and gets a fresh pass over the rows.
    m_icons->onIconRead = [this] { showIcons(); };
    showIcons();
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);

    connect(m_search, &QLineEdit::textChanged, this, &ApplicationPicker::filter);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Defined here because the header only forward-declares ApplicationLookup, and std::unique_ptr
// needs the complete type to delete it.
ApplicationPicker::~ApplicationPicker() = default;

void ApplicationPicker::showIcons()
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const DesktopEntry &entry = m_applications[item->data(indexRole).toInt()];
        // Rows already done are skipped, so a repeated pass asks only for what is outstanding; an
        // entry without an icon name keeps its letter.
        if (item->data(iconShownRole).toBool() || entry.icon.isEmpty())
            continue;
        if (const QImage icon = m_icons->themeIcon(entry.icon); !icon.isNull()) {
            item->setIcon(QIcon(QPixmap::fromImage(icon)));
            item->setData(iconShownRole, true);
        }
    }
}

void ApplicationPicker::waitForIcons()
{
    m_icons->waitForIcons();
}

std::optional<DesktopEntry> ApplicationPicker::choose(QWidget *parent)
{
    ApplicationPicker picker(DesktopEntry::installedApplications(DesktopEntry::applicationFolders()), parent);
    if (waitForAnswer(picker, QuestionHolds::itsWindow) != QDialog::Accepted)
        return std::nullopt;
    return picker.selected();
}

std::optional<DesktopEntry> ApplicationPicker::selected() const
{
    const QListWidgetItem *item = m_list->currentItem();
    // When a search matches nothing, filter() leaves the current item as it was, now hidden;
    // accepting then yields nothing rather than a row the user cannot see.
    if (!item || item->isHidden())
        return std::nullopt;
    return m_applications.value(item->data(indexRole).toInt());
}

// Matches on name or id, ignoring case and outer spaces: " FIRE " becomes "FIRE" and keeps an
// entry named "Firefox". The first match becomes current after each change, even if the earlier
// choice is still shown; clearing the text shows all rows and returns to the first.
void ApplicationPicker::filter(const QString &text)
{
    const QString wanted = text.trimmed();
    QListWidgetItem *first = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const DesktopEntry &entry = m_applications[item->data(indexRole).toInt()];
        const bool shown = wanted.isEmpty() || entry.name.contains(wanted, Qt::CaseInsensitive)
            || entry.id.contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first)
            first = item;
    }
    if (first)
        m_list->setCurrentItem(first);
}

} // namespace vorlune::app

#include "moc_ApplicationPicker.cpp"
