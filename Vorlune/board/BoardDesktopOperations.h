#pragma once

#include "Vorlune/board/BoardServices.h"
#include "core/catalog/Desktop.h"
#include "core/switching/AsyncTask.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QTimer;

namespace vorlune {
class AutomationStore;
class DesktopCatalog;
class DesktopRemover;
class EwmhSupport;
class LiveSpaceProvider;
class WindowSource;
class OverviewDriving;
class NotesStore;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;

// What happens after the user has answered the Board's add and delete prompts:
// the new desktop is found, named and switched to; deleted desktops are removed
// through the window manager's desktop requests, and everything stored for them (name, link, shortcut,
// note, automations) is forgotten once the window manager confirms they are gone.
// Main thread only.
class BoardDesktopOperations : public QObject {
    Q_OBJECT
public:
    // What the one-desktop deletion works from, fixed when the user confirms.
    struct Deletion {
        QString name;
        Desktop desktop;
        DisplayId display;
        QString spaceKey;
        int userDesktops = 0; // on that display when the prompt opened
        std::optional<QString> linkKey;
        QStringList keysToForget;
        QScreen *screen = nullptr;
        // The windows on it when the user was asked: a desktop that holds any
        // other when its turn comes is kept.
        QList<quint32> windowsWhenAsked;

        static Deletion of(const Desktop &desktop, const DesktopCatalog &catalog, QScreen *screen);
    };

    // One display's empty desktops, in Board order.
    struct EmptyGroup {
        DisplayId display;
        QList<Desktop> desktops;

        static QList<EmptyGroup> byDisplay(const QList<Desktop> &desktops);
    };

    using DriverFactory = std::function<std::shared_ptr<OverviewDriving>()>;

    // What the adds and deletions work with; forgetting a desktop reaches its
    // record, shortcut, note and automations.
    struct Services {
        DesktopCatalog &catalog;
        AppSettings &settings;
        LiveSpaceProvider &provider;
        EwmhSupport &ewmh;
        NotesStore &notes;
        AutomationStore &automations;
        SwitchToDesktop switchTo;
    };

    // Every add and removal gets its own driver from `makeDriver`.
    BoardDesktopOperations(Services services, DriverFactory makeDriver, QObject *parent = nullptr);
    ~BoardDesktopOperations() override;

    // One desktop job at a time: an add (from the press through the settle pause), a
    // deletion (from its prompt's opening until it ends or is cancelled) or a reorder
    // (reorderDisplays()). Another job asked for meanwhile is refused.
    bool deleting = false;
    bool adding = false;
    bool reordering = false;
    // Why a new job cannot start now; none when none runs.
    std::optional<QString> busyReason() const;

    // Counted against the window manager's cap (DesktopCreator::cap).
    static int userDesktopCount(const DesktopCatalog &catalog, const DisplayId &display);
    // The desktop an add made: a user desktop of the display whose key was not there before.
    static std::optional<Desktop> findAdded(const DesktopCatalog &catalog, const DisplayId &display,
                                            const QSet<QString> &keysBefore);

    // Presses the desktop overview's add button on the display, then completes
    // through finishNewDesktop(). The completion runs once, after the press.
    void addDesktop(const DisplayId &display, QScreen *screen, const QSet<QString> &keysBefore, const QString &name);
    // A fresh driver of the desktop overview, for other jobs of the Board.
    std::shared_ptr<OverviewDriving> makeDriver() const { return m_makeDriver(); }

    // Presses the add button on the display and lets the window manager settle;
    // `done` gets success, or the sentence of the failure (another job running, the
    // display at the cap, no button). Finds nothing itself.
    void pressAddButton(const DisplayId &display, std::function<void(const std::expected<void, QString> &)> done);
    // `result` is the adder's: success, or the sentence of its failure.
    void finishNewDesktop(const std::expected<void, QString> &result, const DisplayId &display, QScreen *screen,
                          const QSet<QString> &keysBefore, const QString &name);

    // Put before the delete prompt's text when the desktop has a partner on another display.
    QString linkedPartnerNote(const Desktop &partner) const;
    // The other programs' windows on the desktop alone, read now; none when they cannot be read.
    std::optional<QList<quint32>> windowsOn(SpaceId space) const;

    void performDeletion(Deletion deletion);
    void performEmptyDeletion(QList<EmptyGroup> groups, QScreen *screen);
    // The records, links, shortcuts, notes and automations of the keys.
    void forgetDesktops(const QStringList &keys);

    // Follows a committed Board order with the window manager's own order, one
    // display after the other; a failure on one does not stop the next. `toast`
    // tells a failure, or why the reorder cannot start now.
    void reorderDisplays(const QList<DisplayId> &displays, std::function<void(const QString &text, double seconds)> toast);

    // ---- set by the Board controller ----
    // None: Toast::show.
    std::function<void(const QString &text, double seconds)> showToast;
    // An alert with one button on the screen (a plain one without a screen).
    std::function<void(const QString &message, const QString &informativeText, QScreen *screen)> showAlert;
    std::function<void()> activateApplication;

    static constexpr double resultSeconds = 2.2;
    static constexpr double stopReasonSeconds = 6.0;
    static constexpr double workingSeconds = 8.0;
    // A job the window manager finishes sooner goes by without a word.
    static constexpr int slowNoticeMs = 500;

    void toast(const QString &text, double seconds) const;

signals:
    // A desktop was deleted and its data is about to be removed: whoever holds
    // something of it lets it go, so that nothing writes it again.
    void desktopDeleted(const QString &key);
    // A reorder (reorderDisplays()) ended, done or not.
    void reorderEnded();

private:
    // One display's desktops in the order the window manager is to take.
    struct ReorderEntry {
        DisplayId display;
        QList<SpaceId> order;
    };

    AsyncTask<void> runDeletion(Deletion deletion);
    AsyncTask<void> runReorder(QList<ReorderEntry> entries, std::function<void(const QString &, double)> toast);
    void keepWindowManagerOrder(const DisplayId &display);
    AsyncTask<void> runEmptyDeletion(QList<EmptyGroup> groups, QScreen *screen);
    // Has `remover` keep each desktop that holds, when its turn comes, a window
    // other than those `agreed` lists for it (none for an empty desktop) or whose
    // windows cannot be read: the user agreed to the deletion without that window.
    void keepDesktopsWithNewWindows(DesktopRemover &remover, QHash<quint64, QList<quint32>> agreed) const;
    // Tells `text` as a working toast only when the job outlasts slowNoticeMs;
    // the job's end (the timer's) withdraws it.
    std::unique_ptr<QTimer> noticeIfSlow(const QString &text);
    void alert(const QString &message, const QString &informativeText, QScreen *screen) const;

    Services m_services;
    DriverFactory m_makeDriver;
    std::unique_ptr<WindowSource> m_windows;
};

// The Board's texts about adding and deleting, in one place.
namespace boardtext {
QString couldNotAdd();
QString addDidNothing();
QString addNeedsAccessibility();
QString addButtonMissing();
QString atCap(int count);
QString stillAdding();
QString stillDeleting();
QString stillReordering();
QString removingOne(const QString &name);
QString removingEmpty();
QString couldNotDelete();
QString deleted(const QString &name);
QString linkedPartner(const QString &partnerName);
QString noneDeleted();
QString someDeleted(qsizetype removed, qsizetype total);
QString emptyDeleted(qsizetype removed);
// Desktops left in place because a window came onto them after the user was asked.
QString keptWithWindows(const QStringList &names);
} // namespace boardtext

} // namespace vorlune::app
