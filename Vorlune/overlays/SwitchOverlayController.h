#pragma once

#include "Vorlune/overlays/SwitchOverlayView.h"
#include "core/catalog/Desktop.h"
#include "core/switching/SwitchSettle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QPropertyAnimation;

namespace vorlune {
class DesktopCatalog;
class DisplayHelpers;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;

// The name card that follows every change of the current desktop, whoever made
// it: one frameless, click-through panel per display, on every desktop and above
// other windows, shown for "switchOverlay.duration" seconds and then faded out.
// A per-display generation keeps a late fade of an older card from hiding a newer
// one. It never switches anything and stores nothing. Main thread only.
class SwitchOverlayController : public QObject {
    Q_OBJECT
public:
    SwitchOverlayController(AppSettings &settings, DesktopCatalog &catalog, DisplayHelpers &displays,
                            QObject *parent = nullptr);
    ~SwitchOverlayController() override;

    // The card after an ordinary switch: on the desktop's display, or on every
    // display of a linked group.
    void show(const Desktop &desktop);
    // The card after a linked switch's settle check; only when a display did not land.
    void showLinked(const Desktop &desktop, const QList<SwitchSettle::Entry> &entries);
    // Hides every card at once.
    void hideAll();

    // When set and true, ordinary cards stay away (the voice panel is on screen).
    std::function<bool()> shouldSuppress;
    // The unsettled-switch note when cards are off; none: Toast::show.
    std::function<void(const QString &text, double seconds)> showToast;
    // Runs `task` on the main thread after `seconds` unless `context` is gone by then.
    std::function<void(double seconds, QObject *context, std::function<void()> task)> schedule;
    // Asked at each showing of a card whether its corners can stay see-through;
    // handed to each card panel when it is made.
    CompositorCheck compositor;

    double fadeInDuration = 0.12;
    double fadeOutDuration = 0.25;
    static constexpr double unsettledMinimumDuration = 3.0;
    static constexpr double unsettledToastDuration = 4.0;
    static constexpr double widestPanel = 760;
    static constexpr double screenShare = 0.9;
    static constexpr double panelHeight = 240;

    // The card panel of a display, made on its first card; null before.
    QWidget *panel(const QString &displayUuid) const;
    int generation(const QString &displayUuid) const;

    QString displayLabelForUuid(const QString &uuid) const;
    QString leftNote(const SwitchSettle::Entry &entry) const;

private:
    struct Card {
        QPointer<QWidget> panel;
        QPointer<SwitchOverlayHost> host;
        std::unique_ptr<QObject> hideTask; // deleting it cancels the pending hide
        QPointer<QPropertyAnimation> fade; // the latest fade, running or done
        bool fadingIn = false;
        int generation = 0;
    };

    void present(const SwitchOverlayView &view, const QString &displayUuid, double duration);
    void fadeOut(const QString &displayUuid, int generation);
    Card &cardFor(const QString &displayUuid);
    QPropertyAnimation *startFade(Card &card, double opacity, double seconds);
    void stopFade(Card &card);

    AppSettings &m_settings;
    DesktopCatalog &m_catalog;
    DisplayHelpers &m_displays;
    std::map<QString, Card> m_cards;
};

} // namespace vorlune::app
