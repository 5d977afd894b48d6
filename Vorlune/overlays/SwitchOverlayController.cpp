/*
 * Puts a name card on the display of a new desktop, or on those of its linked group, and takes it
 * away after a time. show and showLinked turn a switch into a view; present then places the
 * display's panel, brings it up and books fadeOut through schedule. Cards are kept in m_cards by
 * display uuid and reused from one switch to the next. Both present and hideAll raise a card's
 * generation, and a delayed step acts only while the number it captured is still current.
 */
#include "Vorlune/overlays/SwitchOverlayController.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/Toast.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/DisplayHelpers.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vorlune::app {

namespace {

// A day is far beyond any sensible card time and keeps the timer's range safe.
constexpr double longestDuration = 86'400;

// Infinity becomes a day, while NaN, minus infinity and negative times become 0, since NaN > 0 is
// false. llround then gets a number it can hold.
double usableDuration(double seconds)
{
    if (!std::isfinite(seconds))
        return seconds > 0 ? longestDuration : 0.0;
    return std::clamp(seconds, 0.0, longestDuration);
}

// The context is the timer's receiver, so destroying it drops the call; present relies on that to
// cancel a hide. 1.5 s becomes 1500 ms.
void overlayTimerSchedule(double seconds, QObject *context, std::function<void()> task)
{
    const auto ms = std::chrono::milliseconds(qint64(std::llround(usableDuration(seconds) * 1000.0)));
    QTimer::singleShot(ms, context, std::move(task));
}

// Screens come in the window system's pixels; Qt places windows in its own,
// which differ only on a scaled screen. Qt keeps each screen's origin.
QRect logicalFrame(const QRect &frame)
{
    // A 3840x2160 frame at ratio 2 becomes 1920x1080 with its corner unmoved. Without a scaled
    // screen at that origin the frame is returned as it came.
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().topLeft() == frame.topLeft() && screen->devicePixelRatio() != 1.0)
            return QRect(frame.topLeft(), (QSizeF(frame.size()) / screen->devicePixelRatio()).toSize());
    }
    return frame;
}

} // namespace

SwitchOverlayController::SwitchOverlayController(AppSettings &settings, DesktopCatalog &catalog,
                                                 DisplayHelpers &displays, QObject *parent)
    : QObject(parent)
    , showToast(&Toast::show)
    , schedule(&overlayTimerSchedule)
    , m_settings(settings)
    , m_catalog(catalog)
    , m_displays(displays)
{
}

SwitchOverlayController::~SwitchOverlayController()
{
    // The panels have no parent widget to delete them. The pending hide and the fade end first,
    // while the panel they work on still exists.
    for (auto &[uuid, card] : m_cards) {
        card.hideTask.reset();
        stopFade(card);
        delete card.panel.data();
    }
}

void SwitchOverlayController::show(const Desktop &desktop)
{
    if (!m_settings.switchOverlay())
        return;
    // Calling an empty std::function throws, hence the test before the call.
    if (shouldSuppress && shouldSuppress())
        return;
    const QList<Desktop> group = desktop.isLinked() ? m_catalog.desktopsWithKey(desktop.key) : QList<Desktop>{desktop};
    QList<DisplayMark> marks;
    // A card for a single display carries no marks. In a group all dots are landed, as an ordinary
    // switch comes without settle results.
    if (group.size() >= 2) {
        for (const Desktop &member : group)
            marks.append({displayLabelForUuid(member.display.uuid), true});
    }
    // The card names the desktop passed in on all of these displays; the member decides where a
    // card goes.
    for (const Desktop &member : group)
        present(SwitchOverlayView{desktop, marks, std::nullopt}, member.display.uuid,
                m_settings.switchOverlayDuration());
}

// shouldSuppress is not asked here, so a display that did not land is reported even while ordinary
// cards stay away.
void SwitchOverlayController::showLinked(const Desktop &desktop, const QList<SwitchSettle::Entry> &entries)
{
    const QList<SwitchSettle::Entry> unsettled = SwitchSettle::unsettled(entries);
    if (unsettled.isEmpty())
        return;
    QStringList notes;
    for (const SwitchSettle::Entry &entry : unsettled)
        notes << leftNote(entry);
    const QString note = notes.join(QStringLiteral(". "));
    if (!m_settings.switchOverlay()) {
        if (showToast)
            showToast(note, unsettledToastDuration);
        return;
    }
    QList<DisplayMark> marks;
    for (const SwitchSettle::Entry &entry : entries)
        marks.append({displayLabelForUuid(entry.display.uuid), entry.isSettled()});
    // The note takes longer to read than a name: a setting of 1.5 s is raised to 3 s, one of 5 s
    // stays.
    const double duration = std::max(unsettledMinimumDuration, m_settings.switchOverlayDuration());
    for (const SwitchSettle::Entry &entry : entries)
        present(SwitchOverlayView{desktop, marks, note}, entry.display.uuid, duration);
}

void SwitchOverlayController::hideAll()
{
    for (auto &[uuid, card] : m_cards) {
        card.hideTask.reset();
        // A fade already under way must not act after this.
        ++card.generation;
        stopFade(card);
        if (card.panel)
            card.panel->hide();
    }
}

QWidget *SwitchOverlayController::panel(const QString &displayUuid) const
{
    const auto found = m_cards.find(displayUuid);
    return found == m_cards.end() ? nullptr : found->second.panel.data();
}

int SwitchOverlayController::generation(const QString &displayUuid) const
{
    const auto found = m_cards.find(displayUuid);
    return found == m_cards.end() ? 0 : found->second.generation;
}

QString SwitchOverlayController::displayLabelForUuid(const QString &uuid) const
{
    return m_catalog.displayNameForUuid(uuid).value_or(QStringLiteral("display"));
}

// Yields text such as "Left left for Mail". With no known space, or one the catalog does not list
// on that display, it ends in "another desktop".
QString SwitchOverlayController::leftNote(const SwitchSettle::Entry &entry) const
{
    QString text = displayLabelForUuid(entry.display.uuid) + QStringLiteral(" left for ");
    if (entry.showing) {
        for (const Desktop &desktop : m_catalog.desktopsOnDisplay(entry.display.uuid)) {
            if (desktop.space.id == *entry.showing)
                return text + desktop.displayName();
        }
    }
    return text + QStringLiteral("another desktop");
}

void SwitchOverlayController::present(const SwitchOverlayView &view, const QString &displayUuid, double duration)
{
    // All monitors share one set of desktops, so "Main" is the screen under the
    // pointer; a display that is not attached falls back the same way.
    auto screen = m_displays.screenForDisplayUuid(displayUuid);
    if (!screen)
        screen = m_displays.screenUnderMouse();
    if (!screen)
        return;

    // Nothing is changed before a screen is found, so a failed lookup leaves an earlier card and
    // its pending hide alone.
    Card &card = cardFor(displayUuid);
    card.hideTask.reset();
    const int generation = ++card.generation;
    card.host->setView(view);

    const QRect frame = logicalFrame(screen->frame);
    // A screen 1920 wide gives 760, one 800 wide gives 720. On a 1920x1080 screen at the origin
    // the panel lands at 580, 420.
    const int width = int(std::min(widestPanel, screenShare * frame.width()));
    const int height = int(panelHeight);
    card.panel->resize(width, height);
    const QPointF centre = QRectF(frame).center();
    card.panel->move(int(std::lround(centre.x() - width / 2.0)), int(std::lround(centre.y() - height / 2.0)));

    // Qt reads the opacity of a fade under way, not where it ends, so a card
    // arriving just as a fade-out begins must still count as fading. A fade-in
    // under way simply goes on.
    const bool fading = card.fade && card.fade->state() == QAbstractAnimation::Running;
    // A running fade-in goes on and a fully opaque card just changes its content. A running
    // fade-out or a partly transparent card starts again from 0.
    if (!(fading && card.fadingIn) && (fading || card.panel->windowOpacity() < 1.0)) {
        stopFade(card);
        card.panel->setWindowOpacity(0.0);
        startFade(card, 1.0, fadeInDuration);
    }
    card.panel->show();
    card.panel->raise();

    // This empty object stands for the pending hide: it is the context of the scheduled call, and
    // resetting hideTask deletes it and cancels the call.
    auto task = std::make_unique<QObject>();
    QPointer<SwitchOverlayController> self = this;
    schedule(usableDuration(duration), task.get(), [self, displayUuid, generation] {
        if (self)
            self->fadeOut(displayUuid, generation);
    });
    card.hideTask = std::move(task);
}

void SwitchOverlayController::fadeOut(const QString &displayUuid, int generation)
{
    Card &card = cardFor(displayUuid);
    if (card.generation != generation)
        return;
    stopFade(card);
    QPropertyAnimation *fade = startFade(card, 0.0, fadeOutDuration);
    // A new card can arrive during the fade-out, so the generation is compared once more before
    // hiding.
    connect(fade, &QAbstractAnimation::finished, this, [this, displayUuid, generation] {
        Card &current = cardFor(displayUuid);
        if (current.generation == generation)
            current.panel->hide();
    });
}

// Only the end value is set, so the fade starts from the opacity the panel has now. The animation
// deletes itself once stopped, which clears the QPointer in the card.
QPropertyAnimation *SwitchOverlayController::startFade(Card &card, double opacity, double seconds)
{
    auto *fade = new QPropertyAnimation(card.panel.data(), "windowOpacity", card.panel.data());
    fade->setDuration(int(std::lround(usableDuration(seconds) * 1000)));
    fade->setEndValue(opacity);
    card.fade = fade;
    card.fadingIn = opacity > 0;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return fade;
}

// Makes the entry and its panel on first use. References into a std::map survive later insertions,
// so callers may hold the result while other displays are added.
SwitchOverlayController::Card &SwitchOverlayController::cardFor(const QString &displayUuid)
{
    Card &card = m_cards[displayUuid];
    if (!card.panel) {
        // Bypassing the window manager leaves the position to present, and input passes through to
        // the windows below.
        auto *panel = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                               | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput
                                               | Qt::X11BypassWindowManagerHint);
        panel->setAttribute(Qt::WA_TranslucentBackground);
        panel->setAttribute(Qt::WA_ShowWithoutActivating);
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        panel->setFocusPolicy(Qt::NoFocus);
        panel->setObjectName(QStringLiteral("SwitchOverlayPanel"));
        panel->setWindowTitle(QStringLiteral("Vorlune name card"));
        panel->resize(int(widestPanel), 200);
        // The check is handed over here, so replacing compositor later does not reach a host that
        // already exists.
        auto *host = new SwitchOverlayHost(panel, compositor);
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
        card.panel = panel;
        card.host = host;
    }
    return card;
}

// Stopping a fade midway does not emit finished, so a fade-out cut short does not hide the panel.
void SwitchOverlayController::stopFade(Card &card)
{
    if (card.fade)
        card.fade->stop();
    card.fade = nullptr;
    card.fadingIn = false;
}

} // namespace vorlune::app

#include "moc_SwitchOverlayController.cpp"
