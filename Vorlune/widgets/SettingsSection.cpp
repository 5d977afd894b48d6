/*
 * Stacks header, card and footer in one column and keeps a list that pairs each row with the
 * separator above it. Adding a row always creates its separator, and updateSeparators() then
 * decides which ones show. A deleted row takes its pair out of the list and the lines are worked
 * out again. Hiding a row is not noticed here, which is why callers must ask for the update
 * themselves.
 */
#include "Vorlune/widgets/SettingsSection.h"

#include "Vorlune/widgets/SecondaryLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vorlune::app {

SettingsSection::SettingsSection(const QString &title, QWidget *parent, bool withDetail)
    : QWidget(parent), m_title(title)
{
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(6);
    if (!title.isEmpty() || withDetail) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(4, 0, 4, 0);
        auto *header = new QLabel(title, this);
        header->setTextFormat(Qt::PlainText);
        QFont font = header->font();
        font.setBold(true);
        header->setFont(font);
        line->addWidget(header);
        line->addStretch(1);
        if (withDetail) {
            // Stays null without withDetail, which turns setHeaderDetail() into a no-op.
            m_detail = secondaryLabel(QString(), TextStyle::callout, this);
            m_detail->hide();
            line->addWidget(m_detail);
        }
        m_outer->addLayout(line);
    }
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("settingsCard"));
    // The id selector keeps border and background on the card; a bare rule would also reach the
    // widgets inside it.
    m_card->setStyleSheet(QStringLiteral("#settingsCard { background: palette(base); border: 1px solid palette(midlight);"
                                         " border-radius: 8px; }"));
    m_rows = new QVBoxLayout(m_card);
    m_rows->setContentsMargins(14, 8, 14, 8);
    m_rows->setSpacing(8);
    m_outer->addWidget(m_card);
}

// The base class deletes the child rows only after m_entries is gone, so the connections have to
// be cut here.
SettingsSection::~SettingsSection()
{
    // The rows go with the section; their departure must not reach the list being destroyed.
    for (const auto &entry : std::as_const(m_entries))
        disconnect(entry.second, nullptr, this, nullptr);
}

void SettingsSection::setHeaderDetail(const QString &text)
{
    if (!m_detail)
        return;
    m_detail->setText(text);
    m_detail->setVisible(!text.isEmpty());
}

QString SettingsSection::headerDetail() const
{
    return m_detail ? m_detail->text() : QString();
}

void SettingsSection::addRow(QWidget *row)
{
    auto *separator = new QFrame(m_card);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: palette(midlight);"));
    m_rows->addWidget(separator);
    m_rows->addWidget(row);
    m_entries.append({separator, row});
    // The row is already being torn down, so `gone` serves only as an address to compare. Its
    // entry leaves the list before the separator is deleted, so updateSeparators() meets neither
    // dead pointer.
    connect(row, &QObject::destroyed, this, [this, separator](QObject *gone) {
        m_entries.removeIf([gone](const auto &entry) { return entry.second == gone; });
        delete separator;
        updateSeparators();
    });
    updateSeparators();
}

void SettingsSection::setFooter(QWidget *footer)
{
    footer->setContentsMargins(4, 0, 4, 0);
    m_outer->addWidget(footer);
}

void SettingsSection::updateSeparators()
{
    bool first = true;
    for (const auto &[separator, row] : m_entries) {
        // isHidden() rather than isVisible(): the latter is false for every row until the window
        // itself is shown. With rows hidden, shown, shown, only the third gets a line above it.
        const bool shown = !row->isHidden();
        separator->setVisible(shown && !first);
        if (shown)
            first = false;
    }
}

} // namespace vorlune::app

#include "moc_SettingsSection.cpp"
