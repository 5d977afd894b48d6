#pragma once

#include "Vorlune/notes/NoteDocument.h"
#include "core/catalog/Desktop.h"
#include "core/tracking/NoteMeta.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace vorlune {
class DesktopCatalog;
class DisplayHelpers;
class NotesStore;
class EwmhSupport;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;
class NotePanel;
class NoteSaver;
class NoteTextDocument;
class NubPanel;

// A connected screen as the notes place their windows on it, in global coordinates
// (origin top left). The visible frame leaves out panels and docks.
struct NoteScreen {
    QRect frame;
    QRect visibleFrame;

    bool operator==(const NoteScreen &) const = default;
};

// A note's text as read into a document of its own, before the panel takes it.
struct ReadNote {
    NoteTextDocument *document;
    NoteDocument::Reading reading;
    // What is saved in place of a stored text that shows otherwise than written.
    QString shownHtml;
};

// Shows each desktop's note on that desktop and nowhere else: as a floating note
// panel, or, docked, as a nub at the screen edge. It follows the current desktop
// through currentDesktopChanged(), answers the notes shortcuts and the
// menu item, keeps every note's text and placement in the notes store (the text one
// save delay after the last change, or once it has gone unsaved for `longestUnsaved`
// while the user goes on changing it; the placement at once) and ties each window to
// its desktop, so the window manager shows it only there. A placement that cannot
// be stored is kept for the run; the store tells the user of every failed write.
// Main thread only.
class NotesController : public QObject {
    Q_OBJECT
public:
    struct Services {
        AppSettings &settings;
        DesktopCatalog &catalog;
        NotesStore &notes;
        // Ties each note window to its desktop.
        EwmhSupport &ewmh;
        DisplayHelpers &displays;
    };

    // The owner feeds it every change of the current desktop and every deleted desktop.
    explicit NotesController(Services services, QObject *parent = nullptr);
    ~NotesController() override;

    // Shows or hides the current desktop's note.
    void toggleVisibility();
    // Docks or undocks the current desktop's note, and shows it.
    void toggleDock();
    // Docks or undocks the note of one desktop, as its panel's dock button and its nub
    // ask, whichever desktop is current; it shows only while that desktop is present.
    void toggleDockForKey(const QString &key);
    // Writes the text of every panel the user changed since it was last written; for
    // the application's end.
    void saveAll();
    // Shows the desktop's note when its record says visible; hides everything while
    // notes are turned off.
    void currentDesktopChanged(const std::optional<Desktop> &desktop);
    // A click on a checklist box of the key's panel.
    void toggleChecklistItem(const QString &key, qsizetype index);
    // While the Board shows, the notes stand under it: they are no longer kept above
    // the other windows, which some window managers (xfwm4) rank over a full-screen
    // window that has the keyboard. Kept above again once it closes.
    void standUnderBoard(bool under);
    // Drops the windows of a desktop being deleted, and its pending save, so that its
    // note files, once removed from the store, are not written again.
    void forgetKey(const QString &key);

    // The windows made for a key so far; null when there is none yet.
    NotePanel *panelForKey(const QString &key) const;
    NubPanel *nubForKey(const QString &key) const;

    // ---- tunables and seams; tests replace them after construction ----
    std::chrono::milliseconds saveDelay{1000};
    // A note that keeps changing is saved at least this often.
    std::chrono::milliseconds longestUnsaved{3000};
    // The monotonic clock the delays are measured by.
    std::function<std::chrono::steady_clock::time_point()> now;
    // Runs `task` on the main thread after `delay`, unless `context` is gone by then.
    std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> task)> schedule;
    // Every connected screen.
    std::function<QList<NoteScreen>()> screens;
    // The screen of a display, else the main screen; none without any screen.
    std::function<std::optional<NoteScreen>(const QString &displayUuid)> screenForDisplay;
    // The window manager's number of a window; 0 while it has never been shown.
    std::function<quint32(QWidget &window)> windowNumber;
    // Asks the window manager, before a window is mapped, to map it on the desktop;
    // the shell sets it, none leaves the window to the window manager.
    std::function<void(QWidget &window, const Desktop &desktop)> prepareToMap;
    // Asks the window manager to keep a shown window above the others, or no longer;
    // the shell sets it, none leaves the windows kept above.
    std::function<void(QWidget &window, bool above)> keepAboveOthers;

    // Where a note opens when it has no usable frame: this far inside the right edge of
    // the visible area, centred vertically.
    static constexpr QSize defaultPanelSize{320, 240};
    static constexpr int defaultPanelInset = 40;
    // How far a panel moves, left and down, off another panel's place.
    static constexpr int panelCascade = 32;
    // A note's text of more characters is read off the main thread (Qt reads HTML at
    // about ten megabytes a second): its panel shows at once and the text joins it.
    static constexpr qsizetype readAtOnceLimit = 256 * 1024;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a note already shown is raised: when the user asks for it or its desktop
    // comes into view, not at every refresh of the desktops (the Board's own showing is
    // one), which would bring it over the Board.
    enum class Stacking { raise, keep };

    void present(const NoteMeta &meta, const Desktop &desktop, Stacking stacking = Stacking::raise);
    void toggleDock(const QString &key, const std::optional<Desktop> &desktop);
    void showPanel(const NoteMeta &meta, const Desktop &desktop, Stacking stacking);
    // `place`, moved off the corner of any other shown panel so that no two stack.
    QRect awayFromOtherPanels(QRect place, const NotePanel &panel) const;
    void showNub(const NoteMeta &meta, const Desktop &desktop, Stacking stacking);
    NotePanel &panelFor(const Desktop &desktop);
    // Fills the panel with its note's text, now or, when it is long, once it is read.
    void readInto(NotePanel &panel);
    // The text read goes into the panel; one shown otherwise than stored is kept
    // aside, told, and saved as shown.
    void install(NotePanel &panel, const ReadNote &note);
    NubPanel &nubFor(const Desktop &desktop);
    void hideAll();
    void scheduleSave(const QString &key);
    void saveText(const QString &key);
    // The saver of the panel's document, made when first needed.
    NoteSaver &saverFor(const NotePanel &panel);
    // The key's placement: the one kept for the run while it cannot be stored, else the record.
    NoteMeta placement(const QString &key);
    void storePlacement(const NoteMeta &meta, const QString &key);
    void storeFrame(const NotePanel &panel);
    void showOn(QWidget &window, const Desktop &desktop, Stacking stacking);
    // Keeps the window on the desktop's Space alone.
    void bind(QWidget &window, const Desktop &desktop);

    Services m_services;
    // The desktop in view at the last refresh.
    QString m_currentKey;
    bool m_underBoard = false;
    std::map<QString, std::unique_ptr<NotePanel>> m_panels;
    std::map<QString, std::unique_ptr<NubPanel>> m_nubs;
    // The latest change of each key's text; an older pending save finds it moved on
    // and writes nothing.
    std::map<QString, quint64> m_saveSerials;
    // When each key's text was first changed after it was last handed over to be saved.
    std::map<QString, std::chrono::steady_clock::time_point> m_unsavedSince;
    // Each key's saver goes with the document it saves.
    std::map<QString, QPointer<NoteSaver>> m_savers;
    // The placements whose last save failed.
    std::map<QString, NoteMeta> m_unstoredPlacements;
};

} // namespace vorlune::app
