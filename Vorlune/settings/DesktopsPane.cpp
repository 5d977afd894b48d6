/*
 * Keeps a form of desktop rows, leftover records and display-linking controls in step with the
 * catalog. Catalog and settings signals ask for a later sync(), which describes the wanted form as
 * a list of strings and compares it with the one last built. A difference leads to rebuild(), put
 * off while the user is typing in the form; otherwise the existing rows just receive fresh
 * desktops. The router's focus key is handled apart from this: it picks the highlighted row and
 * the place to scroll to. Errors from the rows end up in a single alert owned by the pane.
 */
#include "Vorlune/settings/DesktopsPane.h"

#include "Vorlune/settings/DesktopRow.h"
#include "Vorlune/settings/DisplayLinkSection.h"
#include "Vorlune/settings/OrphanRow.h"
#include "Vorlune/widgets/SettingsForm.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "Vorlune/settings/SettingsRouter.h"
#include "Vorlune/state/AppSettings.h"
#include "core/catalog/DesktopCatalog.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

namespace vorlune::app {

DesktopsPane::DesktopsPane(DesktopCatalog &catalog, SettingsRouter &router, GlobalShortcuts *shortcuts,
                           Alerts &alerts, QWidget *parent)
    : QWidget(parent), m_catalog(catalog), m_router(router), m_shortcuts(shortcuts), m_alerts(alerts)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_catalog, &DesktopCatalog::displaysChanged, this, &DesktopsPane::scheduleSync);
    connect(&m_catalog, &DesktopCatalog::orphansChanged, this, &DesktopsPane::scheduleSync);
    connect(&m_catalog, &DesktopCatalog::activeLinkCountChanged, this, &DesktopsPane::scheduleSync);
    // A new key needs no sync(), as it alters no row's data. A cleared key takes the highlight
    // away but leaves the scroll position as it is.
    connect(&m_router, &SettingsRouter::focusKeyChanged, this, [this](const std::optional<QString> &key) {
        applyHighlight();
        if (key)
            scrollToFocus();
    });
    // A rebuild put off while the user was typing runs once the focus leaves the rows.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (m_rebuildWaiting && !isBeingEdited(m_content))
            scheduleSync();
    });
    // Called directly, so the rows exist as soon as the constructor returns.
    sync();
}

DesktopsPane::~DesktopsPane()
{
    // The rows going away move the focus; that must not reach a pane half torn down.
    disconnect(qApp, nullptr, this, nullptr);
}

// Searched afresh on each call, so a row that sync() deleted cannot linger in a stored list.
// Before the first rebuild there is no content and the list is empty.
QList<DesktopRow *> DesktopsPane::desktopRows() const
{
    return m_content ? m_content->findChildren<DesktopRow *>() : QList<DesktopRow *>();
}

QList<OrphanRow *> DesktopsPane::orphanRows() const
{
    return m_content ? m_content->findChildren<OrphanRow *>() : QList<OrphanRow *>();
}

// Null is a normal answer: a desktop that appeared while a rebuild is waiting has no row yet.
DesktopRow *DesktopsPane::rowForKey(const QString &key) const
{
    for (DesktopRow *row : desktopRows()) {
        if (row->desktop().key == key)
            return row;
    }
    return nullptr;
}

QStringList DesktopsPane::sectionTitles() const
{
    QStringList titles;
    if (!m_content)
        return titles;
    for (const SettingsSection *section : m_content->findChildren<SettingsSection *>()) {
        const QString detail = section->headerDetail();
        titles << (detail.isEmpty() ? section->title() : section->title() + QStringLiteral(" | ") + detail);
    }
    return titles;
}

void DesktopsPane::scheduleSync()
{
    // Rows change the catalog from their own handlers: the lists are redrawn after those return.
    m_refresh.request();
}

// The shape holds just what needs new widgets when it changes. A display U titled "Main" with
// desktops a and b gives "section U Main", "desktop a", "desktop b". A desktop's name is left out
// because setDesktop() updates its row in place; an orphan's name is included because orphan rows
// are not updated here.
void DesktopsPane::sync()
{
    QStringList shape;
    const QList<DisplayDesktops> sections = m_catalog.uniqueDisplays();
    for (const DisplayDesktops &section : sections) {
        shape << QStringLiteral("section ") + section.display.uuid + QLatin1Char(' ') + m_catalog.sectionTitleFor(section);
        for (const Desktop &desktop : section.desktops)
            shape << QStringLiteral("desktop ") + desktop.key;
    }
    for (const Orphan &orphan : m_catalog.orphans())
        shape << QStringLiteral("orphan ") + orphan.key + QLatin1Char(' ') + orphan.record.name;
    // These values decide which linking sections rebuild() creates, so a change in them has to
    // alter the shape as well.
    if (m_settings) {
        shape << QStringLiteral("linking %1 %2 %3")
                     .arg(QString::number(int(showsDisplayLinking())), QString::number(int(m_catalog.canLinkDisplays())),
                          displayLinkModeRawValue(m_settings->displayLinkMode()));
    }
    // Cleared first and set again below if the user is still typing, so a finished wait does not
    // cause further syncs on later focus changes.
    m_rebuildWaiting = false;
    if (!m_content || shape != m_shape) {
        if (m_content && isBeingEdited(m_content)) {
            // New rows would take the text being typed with the old ones: until the
            // user leaves, only the rows of desktops that are gone go.
            m_rebuildWaiting = true;
            // m_shape is deliberately not updated in this branch: the next sync() still sees the
            // difference and tries the rebuild again. The waiting flag is set before rows are
            // deleted because deleting one that has the focus can itself move the focus and so ask
            // for that next sync.
            QSet<QString> present;
            for (const DisplayDesktops &section : sections) {
                for (const Desktop &desktop : section.desktops)
                    present.insert(desktop.key);
            }
            // desktopRows() returns a separate list, so deleting rows does not disturb the loop.
            for (DesktopRow *row : desktopRows()) {
                if (!present.contains(row->desktop().key))
                    delete row;
            }
        } else {
            // The first call has no content and so ends up here, which means the code below can
            // rely on m_content being set.
            m_shape = shape;
            rebuild();
        }
    }
    int index = 0;
    const QList<SettingsSection *> headers = m_content->findChildren<SettingsSection *>();
    for (const DisplayDesktops &section : sections) {
        const auto current = section.current();
        if (index < headers.size())
            headers[index]->setHeaderDetail(current ? QStringLiteral("Current: ") + current->displayName() : QString());
        ++index;
        for (const Desktop &desktop : section.desktops) {
            // Passes on what the shape leaves out, such as a new name, colour or current mark.
            // Desktops still without a row are skipped until the rebuild.
            if (DesktopRow *row = rowForKey(desktop.key))
                row->setDesktop(desktop);
        }
    }
    if (m_displayLink)
        m_displayLink->sync();
    if (m_pairing && !m_pairing->isCreating())
        m_pairing->sync();
    // New rows start without a highlight, so it has to be applied again after a rebuild.
    applyHighlight();
}

// May be called again with other settings or with null; the former settings are disconnected first
// so their mode changes no longer reach this pane.
void DesktopsPane::setLinking(AppSettings *settings, LinkWithNewDesktop linkWithNewDesktop)
{
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    m_linkWithNewDesktop = std::move(linkWithNewDesktop);
    if (m_settings)
        connect(m_settings, &AppSettings::displayLinkModeChanged, this, &DesktopsPane::scheduleSync);
    // The callback is not part of the shape, yet the pairing section gets it only when it is
    // built. With the stored shape emptied, any wanted shape that holds a line counts as different
    // and leads to new sections.
    m_shape.clear();
    sync();
}

// Linking needs settings and normally two displays: with one the result is false. A shared main
// display is the exception and counts whatever the number.
bool DesktopsPane::showsDisplayLinking() const
{
    const bool shared = m_catalog.snapshot() && m_catalog.snapshot()->isSharedMainDisplay();
    return m_settings && (shared || m_catalog.displays().size() > 1);
}

void DesktopsPane::rebuild()
{
    // The old form and its rows are destroyed at once. This must therefore not run from inside a
    // handler of one of those rows, which is why catalog signals go through scheduleSync().
    delete m_content;
    m_orphanSection = nullptr;
    auto *form = new SettingsForm(this);
    m_content = form;
    const auto onError = [this](const QString &sentence) { showError(sentence); };
    // Both pointed into the form just deleted, and the new one may have neither section. sync()
    // tests them before use.
    m_displayLink = nullptr;
    m_pairing = nullptr;
    if (showsDisplayLinking()) {
        const bool shared = m_catalog.snapshot() && m_catalog.snapshot()->isSharedMainDisplay();
        SettingsSection *group =
            form->addSection(shared ? QStringLiteral("Displays") : QStringLiteral("More than one display"));
        m_displayLink = new DisplayLinkSection(*m_settings, m_catalog);
        group->addRow(m_displayLink);
        if (m_catalog.canLinkDisplays()) {
            SettingsSection *pairs = form->addSection(QStringLiteral("Linked desktops"));
            m_pairing = new LinkedPairingSection(m_catalog, m_linkWithNewDesktop, m_alerts);
            pairs->addRow(m_pairing);
        }
    }
    for (const DisplayDesktops &section : m_catalog.uniqueDisplays()) {
        SettingsSection *group = form->addSectionWithDetail(m_catalog.sectionTitleFor(section));
        for (const Desktop &desktop : section.desktops)
            group->addRow(new DesktopRow(desktop, m_catalog, m_shortcuts, onError));
    }
    if (!m_catalog.orphans().isEmpty()) {
        SettingsSection *group = form->addSection(QStringLiteral("Named desktops that are not present right now"));
        for (const Orphan &orphan : m_catalog.orphans()) {
            auto *row = new OrphanRow(orphan, m_catalog, m_shortcuts, onError);
            // onOrphanReattached is tested when the event comes, not when the row is built, so it
            // can be set or replaced later without a rebuild.
            row->onReattached = [this](const QString &fromKey, const QString &toKey) {
                if (onOrphanReattached)
                    onOrphanReattached(fromKey, toKey);
            };
            group->addRow(row);
        }
        group->setFooter(secondaryLabel(QStringLiteral(
            "These were removed, or belong to a display that is not connected. Their names, aliases and notes are "
            "kept. Assign one to a current desktop, or delete it.")));
        m_orphanSection = group;
    }
    form->finish();
    m_layout->addWidget(form);
}

// With no key each row compares as false, which clears an old highlight. Rows already in the right
// state are skipped, sparing them a palette change.
void DesktopsPane::applyHighlight()
{
    const auto &key = m_router.focusKey();
    for (DesktopRow *row : desktopRows()) {
        const bool on = key && row->desktop().key == *key;
        if (row->isHighlighted() != on)
            row->setHighlighted(on);
    }
}

void DesktopsPane::scrollToFocus()
{
    const auto &key = m_router.focusKey();
    DesktopRow *row = key ? rowForKey(*key) : nullptr;
    if (!row)
        return;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            // Half the viewport's height as the vertical margin brings the row to about the
            // middle: in a viewport 600 high it asks for 300 above and below. Only the nearest
            // enclosing scroll area is moved; outside one nothing happens.
            area->ensureWidgetVisible(row, 0, area->viewport()->height() / 2);
            return;
        }
    }
}

void DesktopsPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once laid out, so the row's place is known.
    QMetaObject::invokeMethod(this, &DesktopsPane::scrollToFocus, Qt::QueuedConnection);
}

void DesktopsPane::showError(const QString &sentence)
{
    // One alert at a time, with the latest sentence.
    if (m_alert)
        m_alert->close();
    // Set after the earlier alert is closed, so a callback run during that close cannot wipe the
    // new sentence.
    m_errorMessage = sentence;
    const QString title = QStringLiteral("Could not save");
    // The callback holds a QPointer because it may run after the pane is gone; it then does
    // nothing.
    m_alert = m_alerts.post({title, sentence, title}, this, nullptr, [self = QPointer(this)] {
        if (self)
            self->m_errorMessage.reset();
    });
}

// Clears the message itself instead of leaving that to the alert's callback, so it is gone on
// return even if no alert was open.
void DesktopsPane::dismissError()
{
    if (m_alert)
        m_alert->close();
    m_errorMessage.reset();
}

} // namespace vorlune::app

#include "moc_DesktopsPane.cpp"
