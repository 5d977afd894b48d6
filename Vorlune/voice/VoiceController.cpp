/*
 * Connects the voice coordinator to the rest of the application through a set of callbacks, its
 * seams, which read the catalog, the pointer's display and the settings anew at each call. A
 * spoken name or command comes back through those seams as a desktop switch, and the result is
 * translated into the coordinator's own outcome type. The panel's cancel and pick callbacks lead
 * the other way, into the coordinator. Two scheduled calls handle the recogniser's cost: one warms
 * it up after launch, the other clears the decoders after a quiet spell.
 */
#include "Vorlune/voice/VoiceController.h"

#include "core/spaces/EwmhSupport.h"

#include "Vorlune/state/AppSettings.h"
#include "core/catalog/Candidate.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/voice/DecoderPool.h"
#include "core/voice/LiveSpeechSession.h"
#include "core/voice/SpeechAvailability.h"

#include <QPointer>
#include <algorithm>
#include <QThreadPool>

namespace vorlune::app {

namespace {

constexpr double warmUpDelay = 5.0;
// Seconds the recogniser's model is kept after the last spoken command.
constexpr double modelKeptFor = 600.0;

QLocale recognitionLocale(const AppSettings &settings)
{
    std::optional<QLocale> preferred;
    // With no stored choice an empty preference goes on, and SpeechAvailability::locale() decides.
    if (const auto &id = settings.speechLocaleID())
        preferred = QLocale(*id);
    return SpeechAvailability::locale(preferred);
}

VoiceCoordinator::SwitchOutcome toCoordinatorOutcome(const SwitchOutcome &outcome)
{
    if (outcome)
        return {};
    // Provider failures and cancellations have no switch error of their own;
    // they read as the switch being unavailable.
    return std::unexpected(outcome.error().switchError().value_or(SwitchError(SwitchError::Kind::engineUnavailable)));
}

} // namespace

std::function<std::optional<SpeechError>()> VoiceController::liveSpeechCheck(const AppSettings &settings,
                                                                             const EwmhSupport &ewmh)
{
    // Captures references, so settings and ewmh must outlive the returned function. Both are read
    // at each call, so a changed language counts at the next check.
    return [&settings, &ewmh] {
        return SpeechAvailability::error(SpeechAvailability::check(recognitionLocale(settings), ewmh.publishesDesktops()));
    };
}

// m_hud is declared before m_services and so copies the compositor check before services is moved
// from. Swapping the two members would break that.
VoiceController::VoiceController(Services services, Options options, QObject *parent)
    : QObject(parent)
    , m_hud(std::make_shared<VoicePanelController>(options.clock, services.compositor))
    , m_services(std::move(services))
    , m_clock(options.clock)
{
    // Made in the body because the seams keep the address of m_services, which must exist by then.
    // Being declared earlier, m_services is also destroyed after the coordinator.
    m_coordinator = std::make_unique<VoiceCoordinator>(makeSeams(options), options.clock);
    m_coordinator->setHud(m_hud);

    // The coordinator shares ownership of the panel, so the callbacks check that the controller
    // still exists.
    QPointer<VoiceController> self(this);
    m_hud->onCancel = [self] {
        if (self)
            self->m_coordinator->cancel();
    };
    m_hud->onPick = [self](int number) {
        if (self)
            self->m_coordinator->pick(number);
    };

    if (options.warmUp) {
        // The locale is worked out when the delay ends, and only its value goes to the pool
        // thread, which never touches the settings.
        m_warmUp = m_clock->schedule(warmUpDelay, [services = &m_services] {
            QThreadPool::globalInstance()->start(
                [locale = recognitionLocale(services->settings)] { LiveSpeechSession::warmUp(locale); });
        });
    }
    // The recogniser's model stays loaded while voice is in use, and goes when
    // it has not been for a while, so the program is small again at rest.
    connect(m_coordinator.get(), &VoiceCoordinator::statusChanged, this, [this] {
        // Every status change restarts the wait: changes at 0 and 400 seconds put the release at
        // 1000.
        if (m_releaseModel)
            m_releaseModel->cancel();
        m_releaseModel = m_clock->schedule(modelKeptFor, [decoders = &m_services.decoders] { decoders->clear(); });
    });
}

VoiceController::~VoiceController() = default;

void VoiceController::toggle() { m_coordinator->toggle(); }

VoiceCoordinator::Seams VoiceController::makeSeams(Options &options)
{
    const Services *services = &m_services;
    VoiceCoordinator::Seams seams;

    seams.makeSession = options.makeSession ? options.makeSession : [services]() -> std::shared_ptr<SpeechSession> {
        return LiveSpeechSession::make(services->decoders, recognitionLocale(services->settings));
    };

    seams.candidates = [services] {
        QList<Candidate> result;
        for (const Desktop &desktop : services->catalog.uniqueDesktops())
            result << Candidate::fromDesktop(desktop);
        return result;
    };

    seams.context = [services](bool isPartial) {
        MatchContext context;
        context.cursorDisplay = services->provider.cursorDisplay();
        context.focusDisplay = services->provider.focusDisplay();
        context.isPartial = isPartial;
        context.mode = MatchContext::Mode::voice;
        return context;
    };

    seams.nameOf = [services](const QString &key) {
        const DesktopCatalog &catalog = services->catalog;
        const auto desktop = catalog.desktopForKey(key);
        if (!desktop)
            return key;
        const auto cursor = services->provider.cursorDisplay();
        const QString name = desktop->displayName();
        // The screen is named only when it helps: "Mail" becomes "Mail on Left" if there are
        // several displays, no active links, and the pointer is known to be on another display.
        if (catalog.displays().size() < 2 || catalog.hasActiveLinks() || !cursor
            || desktop->display.matches(cursor->uuid))
            return name;
        const auto screen = catalog.displayNameForUuid(desktop->display.uuid);
        return screen ? name + QStringLiteral(" on ") + *screen : name;
    };

    seams.performSwitch = [services, signal = m_switched](const QString &key, VoiceCoordinator::Completion done) {
        services->switches.switchTo(key, [signal, done = std::move(done)](SwitchOutcome outcome) {
            // fire is looked up on completion, so a listener set meanwhile is still told. It hears
            // of successes only, before the coordinator does.
            if (outcome && signal->fire)
                signal->fire();
            done(toCoordinatorOutcome(outcome));
        });
    };

    seams.performCommand = [services](VoiceCommand command, VoiceCoordinator::Completion done) {
        const auto forward = [done](SwitchOutcome outcome) { done(toCoordinatorOutcome(outcome)); };
        if (command == VoiceCommand::back) {
            services->switches.switchBack(forward);
            return;
        }
        DesktopCatalog &catalog = services->catalog;
        // Refreshed first, so the current desktop and its neighbours are those of this moment.
        catalog.refresh();
        const auto notThere = [&done] { done(std::unexpected(SwitchError(SwitchError::Kind::targetNotInSnapshot))); };
        std::optional<QString> displayUuid;
        if (const auto cursor = services->provider.cursorDisplay())
            displayUuid = cursor->uuid;
        else if (!catalog.displays().isEmpty())
            displayUuid = catalog.displays().constFirst().display.uuid;
        if (!displayUuid)
            return notThere();
        const QList<Desktop> desktops = catalog.desktopsOnDisplay(*displayUuid);
        const auto current = std::find_if(desktops.begin(), desktops.end(), [](const Desktop &d) { return d.isCurrent; });
        if (current == desktops.end())
            return notThere();
        // Whatever is neither back nor next steps backwards. At index 2 of four desktops, next
        // gives 3; at 3 it gives 4, which is refused below.
        const qsizetype index = (current - desktops.begin()) + (command == VoiceCommand::next ? 1 : -1);
        // No wrap-around: past either end there is nothing to go to.
        if (index < 0 || index >= desktops.size())
            return notThere();
        services->switches.switchTo(desktops.at(index).key, forward);
    };

    // Options gives checkSpeech no default, and calling an empty std::function throws, so the
    // creator has to set it.
    seams.checkPermissions = [check = options.checkSpeech](auto done) { done(check()); };

    return seams;
}

} // namespace vorlune::app

#include "moc_VoiceController.cpp"
