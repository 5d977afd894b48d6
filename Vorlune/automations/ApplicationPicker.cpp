#include "Vorlune/automations/ApplicationPicker.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

constexpr int indexRole = Qt::UserRole + 1;

QIcon iconOf(const DesktopEntry &entry)
{
    if (entry.icon.isEmpty())
        return {};
    if (QFileInfo(entry.icon).isAbsolute()) {
        // Drawn on the main thread: only a regular file of an icon's size, never a pipe.
        const QFileInfo file(entry.icon);
        return file.isFile() && file.size() <= DesktopEntry::iconFileLimit ? QIcon(entry.icon) : QIcon();
    }
    return QIcon::fromTheme(entry.icon);
}

} // namespace

ApplicationPicker::ApplicationPicker(QList<DesktopEntry> applications, QWidget *parent)
    : QDialog(parent)
    , m_applications(std::move(applications))
{
    setWindowTitle(QStringLiteral("Choose an application"));
    resize(420, 480);
    auto *layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(24, 24));
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    for (qsizetype i = 0; i < m_applications.size(); ++i) {
        const DesktopEntry &entry = m_applications[i];
        auto *item = new QListWidgetItem(iconOf(entry), entry.name, m_list);
        item->setToolTip(entry.id);
        item->setData(indexRole, int(i));
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);

    connect(m_search, &QLineEdit::textChanged, this, &ApplicationPicker::filter);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<DesktopEntry> ApplicationPicker::choose(QWidget *parent)
{
    ApplicationPicker picker(DesktopEntry::installedApplications(DesktopEntry::applicationFolders()), parent);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.selected();
}

std::optional<DesktopEntry> ApplicationPicker::selected() const
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item || item->isHidden())
        return std::nullopt;
    return m_applications.value(item->data(indexRole).toInt());
}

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
