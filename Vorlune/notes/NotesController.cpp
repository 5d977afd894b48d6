#include "Vorlune/notes/NotesController.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/notes/NoteDocument.h"
#include "Vorlune/notes/NoteTextDocument.h"
#include "Vorlune/notes/NotePanel.h"
#include "Vorlune/notes/NoteSaver.h"
#include "Vorlune/notes/NubPanel.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/EwmhSupport.h"
#include "core/tracking/Checklist.h"
#include "core/tracking/NotesStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace vorlune::app {

namespace {

NoteScreen noteScreenOf(const QScreen &screen)
{
    return {screen.geometry(), screen.availableGeometry()};
}

QList<NoteScreen> connectedScreens()
{
    QList<NoteScreen> all;
    for (const QScreen *screen : QGuiApplication::screens())
        all.append(noteScreenOf(*screen));
    return all;
}

// The display's screen as Qt knows it, for its visible frame; the main screen when
// the display has none.
std::optional<NoteScreen> screenOfDisplay(DisplayHelpers &helpers, const QString &displayUuid)
{
    if (const auto info = helpers.screenForDisplayUuid(displayUuid)) {
        for (const QScreen *screen : QGuiApplication::screens()) {
            if (screen->name() == info->name || screen->geometry() == info->frame)
                return noteScreenOf(*screen);
        }
        return NoteScreen{info->frame, info->frame};
    }
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        return noteScreenOf(*primary);
    return std::nullopt;
}

NoteFrame frameOf(const QWidget &window)
{
    const QRect geometry = window.geometry();
    return {double(geometry.x()), double(geometry.y()), double(geometry.width()), double(geometry.height())};
}

void hide(QWidget *window)
{
    if (window)
        window->hide();
}

} // namespace

NotesController::NotesController(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    schedule = [](std::chrono::milliseconds delay, QObject *context, std::function<void()> task) {
        QTimer::singleShot(delay, context, std::move(task));
    };
    now = &std::chrono::steady_clock::now;
    screens = &connectedScreens;
    screenForDisplay = [&helpers = services.displays](const QString &displayUuid) {
        return screenOfDisplay(helpers, displayUuid);
    };
    windowNumber = [](QWidget &window) -> quint32 {
        if (!window.testAttribute(Qt::WA_WState_Created))
            return 0;
        return quint32(window.winId());
    };
}

NotesController::~NotesController()
{
    // The panels go while this object can still tell their events apart.
    for (const auto &[key, panel] : m_panels) {
        panel->removeEventFilter(this);
        disconnect(panel.get(), nullptr, this, nullptr);
    }
    m_panels.clear();
    m_nubs.clear();
}

NotePanel *NotesController::panelForKey(const QString &key) const
{
    const auto found = m_panels.find(key);
    return found == m_panels.end() ? nullptr : found->second.get();
}

NubPanel *NotesController::nubForKey(const QString &key) const
{
    const auto found = m_nubs.find(key);
    return found == m_nubs.end() ? nullptr : found->second.get();
}

void NotesController::currentDesktopChanged(const std::optional<Desktop> &desktop)
{
    if (!m_services.settings.showNotes()) {
        hideAll();
        return;
    }
    if (!desktop)
        return;
    const bool arrived = desktop->key != m_currentKey;
    m_currentKey = desktop->key;
    // Windows of other desktops stay as they are: the window manager keeps them off this one.
    const NoteMeta meta = placement(desktop->key);
    if (meta.isVisible)
        present(meta, *desktop, arrived ? Stacking::raise : Stacking::keep);
}

void NotesController::toggleVisibility()
{
    const auto desktop = m_services.catalog.currentDesktop();
    if (!desktop)
        return;
    NoteMeta meta = placement(desktop->key);
    meta.isVisible = !meta.isVisible;
    storePlacement(meta, desktop->key);
    present(meta, *desktop);
    // A note the user opens takes the keyboard at once, so the first keys typed land in it.
    if (NotePanel *panel = meta.isVisible && !meta.isDocked ? panelForKey(desktop->key) : nullptr) {
        // Activating a note whose desktop the user has just left would take them back
        // there: its desktop is looked at now, and again once the note is mapped, as
        // the request goes.
        const QPointer<NotesController> self(this);
        const auto stillShown = [self, key = desktop->key] {
            if (!self)
                return false;
            self->m_services.catalog.refresh();
            const auto shown = self->m_services.catalog.currentDesktop();
            return shown && shown->key == key;
        };
        // An alert waiting for the user keeps the keyboard, one the note's own file
        // just raised too: Return is its answer.
        const QWidgetList windows = QApplication::topLevelWidgets();
        const bool alertWaits = std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
            return qobject_cast<const QMessageBox *>(window) && window->isVisible();
        });
        if (stillShown() && !alertWaits) {
            // A note still being read takes the keyboard once it is read.
            if (!panel->isReading())
                panel->textView()->setFocus();
            activateOnceMapped(*panel, stillShown);
        }
    }
}

void NotesController::toggleDock()
{
    const auto desktop = m_services.catalog.currentDesktop();
    if (!desktop)
        return;
    toggleDock(desktop->key, desktop);
}

void NotesController::toggleDockForKey(const QString &key)
{
    toggleDock(key, m_services.catalog.desktopForKey(key));
}

void NotesController::toggleDock(const QString &key, const std::optional<Desktop> &desktop)
{
    NoteMeta meta = placement(key);
    meta.isDocked = !meta.isDocked;
    meta.isVisible = true;
    // The panel reopens where it was when the note is undocked.
    if (const NotePanel *panel = panelForKey(key))
        meta.frame = frameOf(*panel);
    storePlacement(meta, key);
    if (desktop) {
        present(meta, *desktop);
    } else {
        // A desktop that is gone shows nothing until it is back.
        hide(panelForKey(key));
        hide(nubForKey(key));
    }
}

void NotesController::standUnderBoard(bool under)
{
    if (under == m_underBoard)
        return;
    m_underBoard = under;
    if (!keepAboveOthers)
        return;
    for (const auto &[key, panel] : m_panels) {
        if (panel->isVisible())
            keepAboveOthers(*panel, !under);
    }
    for (const auto &[key, nub] : m_nubs) {
        if (nub->isVisible())
            keepAboveOthers(*nub, !under);
    }
}

void NotesController::saveAll()
{
    // The rest of a save under way is written too, and every write waited for.
    for (const auto &[key, panel] : m_panels) {
        if (!panel->isReadOnly())
            saverFor(*panel).saveAtOnce();
    }
    m_services.notes.finishWrites();
}

void NotesController::toggleChecklistItem(const QString &key, qsizetype index)
{
    NotePanel *panel = panelForKey(key);
    if (!panel)
        return;
    // The box's line alone is looked at: a long note is not copied at each click.
    const QTextBlock block = panel->document()->findBlock(int(index));
    auto edit = Checklist::toggleItemEdit(block.text(), index - block.position());
    if (!edit)
        return;
    edit->range.location += block.position();
    const qsizetype start = panel->textCursor().selectionStart();
    panel->apply(*edit);
    QTextCursor cursor = panel->textCursor();
    cursor.setPosition(int(std::min<qsizetype>(start, panel->document()->characterCount() - 1)));
    panel->setTextCursor(cursor);
    scheduleSave(key);
}

void NotesController::forgetKey(const QString &key)
{
    m_saveSerials.erase(key);
    m_unsavedSince.erase(key);
    // With what it would still keep of the text: its window goes later.
    if (const auto saver = m_savers.find(key); saver != m_savers.end()) {
        delete saver->second.data();
        m_savers.erase(saver);
    }
    m_unstoredPlacements.erase(key);
    // Deleted later: the call may come from inside one of the window's own events.
    if (const auto found = m_panels.find(key); found != m_panels.end()) {
        NotePanel *panel = found->second.release();
        m_panels.erase(found);
        panel->removeEventFilter(this);
        disconnect(panel, nullptr, this, nullptr);
        panel->hide();
        panel->deleteLater();
    }
    if (const auto found = m_nubs.find(key); found != m_nubs.end()) {
        NubPanel *nub = found->second.release();
        m_nubs.erase(found);
        nub->hide();
        nub->deleteLater();
    }
}

void NotesController::present(const NoteMeta &meta, const Desktop &desktop, Stacking stacking)
{
    if (!m_services.settings.showNotes())
        return;
    if (!meta.isVisible) {
        hide(panelForKey(desktop.key));
        hide(nubForKey(desktop.key));
    } else if (!meta.isDocked) {
        hide(nubForKey(desktop.key));
        showPanel(meta, desktop, stacking);
    } else {
        hide(panelForKey(desktop.key));
        showNub(meta, desktop, stacking);
    }
}

void NotesController::showPanel(const NoteMeta &meta, const Desktop &desktop, Stacking stacking)
{
    NotePanel &panel = panelFor(desktop);
    std::optional<QRect> place;
    if (meta.frame) {
        const QRectF stored(meta.frame->x, meta.frame->y, meta.frame->width, meta.frame->height);
        const QList<NoteScreen> all = screens();
        const bool onScreen = std::any_of(all.begin(), all.end(), [&](const NoteScreen &screen) {
            return stored.intersects(QRectF(screen.frame));
        });
        if (onScreen)
            place = stored.toRect();
    }
    if (!place) {
        if (const auto screen = screenForDisplay(desktop.display.uuid)) {
            const QRect visible = screen->visibleFrame;
            const int x = visible.x() + visible.width() - defaultPanelInset - defaultPanelSize.width();
            const int y = qRound(visible.y() + (visible.height() - defaultPanelSize.height()) / 2.0);
            place = QRect(QPoint(x, y), defaultPanelSize);
        }
    }
    if (place)
        panel.setGeometry(awayFromOtherPanels(*place, panel));
    panel.setWindowTitle(desktop.displayName());
    showOn(panel, desktop, stacking);
    bind(panel, desktop);
}

QRect NotesController::awayFromOtherPanels(QRect place, const NotePanel &panel) const
{
    // Notes of different desktops may come to share one: a window manager that
    // removes desktops moves their windows onto another.
    const auto taken = [&](QPoint corner) {
        return std::any_of(m_panels.begin(), m_panels.end(), [&](const auto &entry) {
            const NotePanel &other = *entry.second;
            return &other != &panel && other.isVisible() && other.geometry().topLeft() == corner;
        });
    };
    for (std::size_t step = 0; step < m_panels.size() && taken(place.topLeft()); ++step)
        place.translate(-panelCascade, panelCascade);
    return place;
}

void NotesController::showNub(const NoteMeta &meta, const Desktop &desktop, Stacking stacking)
{
    NubPanel &nub = nubFor(desktop);
    const auto screen = screenForDisplay(desktop.display.uuid);
    if (!screen)
        return;
    const QRect visible = screen->visibleFrame;
    const QSize size = NubPanel::nubSize;
    const int x = meta.edge == NoteEdge::right ? visible.x() + visible.width() - size.width() : visible.x();
    const int y = qRound(visible.y() + visible.height() * meta.edgeOffset - size.height() / 2.0);
    nub.setGeometry(QRect(QPoint(x, y), size));
    showOn(nub, desktop, stacking);
    nub.update();
    bind(nub, desktop);
}

NotePanel &NotesController::panelFor(const Desktop &desktop)
{
    if (NotePanel *existing = panelForKey(desktop.key))
        return *existing;
    const QString key = desktop.key;
    auto panel = std::make_unique<NotePanel>(key, desktop.displayName());
    panel->installEventFilter(this);
    // Only what the user changed is saved: reading the text in is no change.
    connect(panel.get(), &NotePanel::textChanged, this, [this, key] { scheduleSave(key); });
    const QPointer<NotesController> self(this);
    panel->onChecklistToggle = [self, key](qsizetype index) {
        if (self)
            self->toggleChecklistItem(key, index);
    };
    panel->onDockRequested = [self, key] {
        if (self)
            self->toggleDockForKey(key);
    };
    NotePanel &made = *panel;
    m_panels[key] = std::move(panel);
    readInto(made);
    return made;
}

namespace {

ReadNote readNote(const QString &html, const QString &folder)
{
    // No image is read while the text is (off the main thread, at times): the
    // note's folder is set once it is, for the editor to show them.
    auto *document = new NoteTextDocument;
    const NoteDocument::Reading reading = NoteDocument::setHtml(*document, html);
    QString shownHtml;
    if (reading != NoteDocument::Reading::asWritten)
        shownHtml = NoteDocument::html(*document);
    NotePanel::prepare(*document);
    document->setModified(false);
    document->setNoteFolder(folder);
    return {document, reading, std::move(shownHtml)};
}

} // namespace

void NotesController::readInto(NotePanel &panel)
{
    const QString key = panel.key();
    const QString folder = m_services.notes.contentUrl(key);
    const auto file = m_services.notes.contentFile(key);
    if (!file || file->size <= readAtOnceLimit) {
        const QString html = file ? m_services.notes.takeContent(NotesStore::readContentFile(*file)) : QString();
        install(panel, readNote(html, folder));
        return;
    }
    panel.setReading(true);
    // A thread of its own, not the pool: quitting waits for the pool, and never for this.
    // The file is read and laid out there; what it was found to be is told here.
    std::thread([self = QPointer<NotesController>(this), target = QPointer<NotePanel>(&panel), key, folder,
                 file = *file] {
        NotesStore::ContentRead read = NotesStore::readContentFile(file);
        std::optional<ReadNote> note;
        if (read.text) {
            note = readNote(*read.text, folder);
            note->document->moveToThread(QCoreApplication::instance()->thread());
            read.text = QString();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, target, key, folder, read = std::move(read), note]() mutable {
                if (!self || !target || self->panelForKey(key) != target) {
                    if (note)
                        delete note->document;
                    return;
                }
                (void)self->m_services.notes.takeContent(std::move(read));
                self->install(*target, note ? *note : readNote(QString(), folder));
            },
            Qt::QueuedConnection);
    }).detach();
}

void NotesController::install(NotePanel &panel, const ReadNote &note)
{
    panel.setDocument(note.document);
    panel.setReading(false);
    // Written once while the program is idle, the note's first save, and a quit after
    // an edit, write only what changed.
    saverFor(panel).prepare();
    if (note.reading == NoteDocument::Reading::asWritten)
        return;
    const bool asText = note.reading == NoteDocument::Reading::asText;
    const QString reason =
        asText ? QStringLiteral("its markup reads more than one way")
               : QStringLiteral("shown as written it would hold Vorlune up: tables nested more than %1 deep or "
                                "of more than %2 cells")
                     .arg(NoteDocument::maxTableDepth)
                     .arg(QLocale::system().toString(NoteDocument::maxTableCost));
    const QString shownAs = asText ? QStringLiteral("the note as its plain text, markup included")
                                   : QStringLiteral("the note with those tables flattened");
    // What shows is saved in place of the file kept aside, so the next start reads it
    // as it is; a failed write is told, and the next change or the end tries again.
    if (m_services.notes.setAsideContent(panel.key(), reason, shownAs)
        && !m_services.notes.saveContent(note.shownHtml, panel.key()))
        note.document->setModified(true);
}

NubPanel &NotesController::nubFor(const Desktop &desktop)
{
    if (NubPanel *existing = nubForKey(desktop.key))
        return *existing;
    auto nub = std::make_unique<NubPanel>(desktop.key);
    nub->onOpen = [self = QPointer<NotesController>(this), key = desktop.key] {
        if (self)
            self->toggleDockForKey(key);
    };
    NubPanel &made = *nub;
    m_nubs[desktop.key] = std::move(nub);
    return made;
}

void NotesController::hideAll()
{
    for (const auto &[key, panel] : m_panels)
        panel->hide();
    for (const auto &[key, nub] : m_nubs)
        nub->hide();
}

void NotesController::scheduleSave(const QString &key)
{
    // Putting a note's text in its editor is no edit.
    const NotePanel *panel = panelForKey(key);
    if (!panel || !panel->document()->isModified())
        return;
    const std::chrono::steady_clock::time_point at = now();
    const std::chrono::steady_clock::time_point since = m_unsavedSince.try_emplace(key, at).first->second;
    // Typing that never pauses is saved all the same.
    const auto delay = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(since + longestUnsaved - at),
                                  std::chrono::milliseconds(0), saveDelay);
    const quint64 serial = ++m_saveSerials[key];
    schedule(delay, this, [this, key, serial] {
        const auto latest = m_saveSerials.find(key);
        if (latest == m_saveSerials.end() || latest->second != serial)
            return;
        saveText(key);
    });
}

void NotesController::saveText(const QString &key)
{
    const NotePanel *panel = panelForKey(key);
    if (!panel)
        return;
    QTextDocument *document = panel->document();
    const auto since = m_unsavedSince.find(key);
    // A note is written only as the user changed it: what the editor would not keep
    // of a file (a style sheet linked, a background) stays in an unchanged one. One
    // still being read has nothing of the user's yet.
    if (!document->isModified() || panel->isReadOnly()) {
        if (since != m_unsavedSince.end())
            m_unsavedSince.erase(since);
        return;
    }
    const bool overdue = since != m_unsavedSince.end() && now() - since->second >= longestUnsaved;
    // A failed write is told by the store and tried again at the next change or the end.
    saverFor(*panel).save(overdue);
}

NoteSaver &NotesController::saverFor(const NotePanel &panel)
{
    QTextDocument *document = panel.document();
    QPointer<NoteSaver> &saver = m_savers[panel.key()];
    if (!saver || &saver->document() != document) {
        const QPointer<NotesController> self(this);
        saver = new NoteSaver(m_services.notes, panel.key(), *document,
                              [self](std::chrono::milliseconds delay, QObject *context, std::function<void()> task) {
                                  if (self)
                                      self->schedule(delay, context, std::move(task));
                              });
        connect(saver, &NoteSaver::handed, this, [this, key = panel.key()] { m_unsavedSince.erase(key); });
    }
    return *saver;
}

NoteMeta NotesController::placement(const QString &key)
{
    if (const auto unstored = m_unstoredPlacements.find(key); unstored != m_unstoredPlacements.end())
        return unstored->second;
    return m_services.notes.loadMeta(key);
}

void NotesController::storePlacement(const NoteMeta &meta, const QString &key)
{
    // A record that cannot be written (a pipe or a link in its place, a full disk) would
    // read back as the default placement at every toggle: the note keeps its placement
    // for the run instead, and the record follows at the first save that succeeds.
    if (m_services.notes.saveMeta(meta, key))
        m_unstoredPlacements.erase(key);
    else
        m_unstoredPlacements.insert_or_assign(key, meta);
}

void NotesController::storeFrame(const NotePanel &panel)
{
    NoteMeta meta = placement(panel.key());
    meta.frame = frameOf(panel);
    storePlacement(meta, panel.key());
}

bool NotesController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        const auto *panel = qobject_cast<const NotePanel *>(watched);
        if (panel && panelForKey(panel->key()) == panel)
            storeFrame(*panel);
    }
    return QObject::eventFilter(watched, event);
}

void NotesController::showOn(QWidget &window, const Desktop &desktop, Stacking stacking)
{
    // Mapped straight onto its desktop (and with no user time, as it shows without
    // activating): no window manager shows it elsewhere first or follows it there. A
    // window just mapped is on top already; raising one on a desktop not shown takes
    // the user there on fluxbox.
    if (window.isVisible()) {
        if (stacking == Stacking::raise)
            window.raise();
        return;
    }
    if (prepareToMap)
        prepareToMap(window, desktop);
    window.show();
    // Shown while the Board is open: under it until it closes, as the others.
    if (m_underBoard && keepAboveOthers)
        keepAboveOthers(window, false);
}

void NotesController::bind(QWidget &window, const Desktop &desktop)
{
    const quint32 number = windowNumber(window);
    if (number == 0)
        return;
    const quint64 target = desktop.space.id.raw;
    EwmhSupport &api = m_services.ewmh;
    const QList<quint64> spaces = api.spacesForWindows({number}, EwmhSupport::allSpacesMask);
    if (spaces == QList<quint64>{target})
        return;
    QList<quint64> others = spaces;
    others.removeAll(target);
    if (!others.isEmpty())
        api.removeWindowsFromSpaces({number}, others);
    api.addWindowsToSpaces({number}, {target});
}

} // namespace vorlune::app

#include "moc_NotesController.cpp"
