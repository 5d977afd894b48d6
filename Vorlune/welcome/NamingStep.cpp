/*
 * Lists the catalog's desktops under a heading per display, inside a scroll area. Nothing is
 * updated in place: rebuild() throws all headings and rows away and makes them again from the
 * catalog. While a row is being edited it only sets m_rebuildPending, and the row's editingEnded
 * signal then sets off the delayed rebuild.
 */
#include "Vorlune/welcome/NamingStep.h"

#include "Vorlune/welcome/WelcomeDesktopRow.h"
#include "Vorlune/widgets/Palette.h"
#include "core/catalog/DesktopCatalog.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vorlune::app {

NamingStep::NamingStep(DesktopCatalog &catalog, QWidget *parent) : QWidget(parent), m_catalog(catalog)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *intro = new QLabel(
        QStringLiteral("Give a name to the desktops you already use. You can do the rest later in Settings."), this);
    intro->setWordWrap(true);
    intro->setContentsMargins(20, 12, 20, 0);
    column->addWidget(intro);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    new QVBoxLayout(m_list);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    // A hidden step ignores changes, so whoever brings it into view must call rebuild() first.
    connect(&m_catalog, &DesktopCatalog::displaysChanged, this, [this] {
        if (isVisible())
            rebuild();
    });
    rebuild();
}

bool NamingStep::isEditing() const
{
    for (const WelcomeDesktopRow *row : m_rows) {
        if (row->isEditing())
            return true;
    }
    return false;
}

void NamingStep::rebuild()
{
    // Rebuilding would take the typed text away; the row's commit brings the list up to date.
    if (isEditing()) {
        m_rebuildPending = true;
        return;
    }
    m_rebuildPending = false;
    auto *layout = static_cast<QVBoxLayout *>(m_list->layout());
    // takeAt() hands over the layout item, which is deleted at once. The widget waits for the
    // event loop, because a row's own handler may still be running when its catalog change leads
    // here. The closing stretch has no widget, so only its item goes.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rows.clear();
    m_titles.clear();
    for (const DisplayDesktops &section : m_catalog.uniqueDisplays()) {
        const QString title = m_catalog.sectionTitleFor(section);
        m_titles << title;
        auto *heading = new QLabel(title, m_list);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        layout->addWidget(heading);
        // A display with 11 desktops gets rows for its first 8, one with 3 gets 3.
        for (const Desktop &desktop : section.desktops.mid(0, desktopsPerDisplay)) {
            auto *row = new WelcomeDesktopRow(m_catalog, desktop, Palette::welcomeSwatches(), m_list);
            // Queued, so the row is not replaced in the middle of its own signal. The row has
            // cleared its modified flag by then, so isEditing() no longer holds the rebuild back
            // on its account.
            connect(row, &WelcomeDesktopRow::editingEnded, this, [this] {
                if (m_rebuildPending)
                    QMetaObject::invokeMethod(this, &NamingStep::rebuild, Qt::QueuedConnection);
            });
            layout->addWidget(row);
            m_rows.append(row);
        }
    }
    layout->addStretch(1);
}

} // namespace vorlune::app

#include "moc_NamingStep.cpp"
