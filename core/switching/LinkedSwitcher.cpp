/*
 * Walks a list of desktops one display at a time: switchGroup brings the pointer's display to the
 * front and creates a Run, step starts one switch whose completion calls step again, and finish
 * reports once the list is used up. The completions share the Run, so its tallies and the caller's
 * callback survive between steps. After a run with at least one landing, timed checks compare
 * where each display stands with where it was sent. m_serial ties those checks to their run, so
 * starting a newer switch turns the older ones into no-ops.
 */
#include "core/switching/LinkedSwitcher.h"

#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/SpaceProvider.h"
#include "core/switching/SpaceSwitcher.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <array>

namespace vorlune {

namespace {

// The programmatic form of a failure for the log, not the sentence for the user.
QString failureCaseName(const SwitchFailure &failure)
{
    if (failure.isCancelled())
        return QStringLiteral("cancelled");
    if (const auto provider = failure.providerError())
        return provider->description();
    // With cancellation and provider errors ruled out above, a switch error must be present here;
    // the dereference relies on that.
    const SwitchError error = *failure.switchError();
    if (error.kind() == SwitchError::Kind::notLanded)
        return QStringLiteral("notLanded(afterAttempts: %1)").arg(error.attempts());
    // In the order of SwitchError::Kind.
    static constexpr std::array<const char *, 9> names{
        "notLanded",        "alreadyThere",        "displayAnimating", "missionControlActive", "accessibilityDenied",
        "engineUnavailable", "targetNotInSnapshot", "screenLocked",     "sessionNotOnConsole"};
    // The kind's numeric value is the index, so a new kind needs its name at the same position;
    // at() throws for a value past the end.
    return QString::fromLatin1(names.at(static_cast<std::size_t>(error.kind())));
}

QString milliseconds(double seconds)
{
    // Rounds to whole milliseconds: 0.25 seconds gives "250".
    return QString::number(seconds * 1000.0, 'f', 0);
}

} // namespace

// The state of one group switch, kept alive by the completion that holds it and released when the
// chain ends.
struct LinkedSwitcher::Run {
    QList<Desktop> group;
    qint64 serial = 0;
    double startedAt = 0;
    std::optional<SwitchResult> first;
    int alreadyThere = 0;
    QList<std::pair<QString, SwitchFailure>> failures;
    SwitchCompletion done;
    qsizetype next = 0;
};

// The three references are stored, not owned, so their objects must outlive this one. A null clock
// is replaced by the system clock.
LinkedSwitcher::LinkedSwitcher(SpaceSwitcher &switcher, DesktopCatalog &catalog, SpaceProvider &provider,
                               std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_switcher(switcher)
    , m_catalog(catalog)
    , m_provider(provider)
    , m_clock(clock ? std::move(clock) : Clock::system())
{
}

void LinkedSwitcher::switchGroup(QList<Desktop> group, SwitchCompletion done)
{
    if (const auto pointer = m_provider.cursorDisplay()) {
        const auto onPointer = std::find_if(group.begin(), group.end(),
                                            [&](const Desktop &d) { return d.display.matches(pointer->uuid); });
        // With displays A, B, C and the pointer on C, the order becomes C, A, B. The desktop is
        // copied first because erase invalidates the iterator. If no listed display holds the
        // pointer, the given order stands.
        if (onPointer != group.end() && onPointer != group.begin()) {
            const Desktop first = *onPointer;
            group.erase(onPointer);
            group.prepend(first);
        }
    }
    auto run = std::make_shared<Run>();
    run->group = std::move(group);
    run->startedAt = m_clock->now();
    // Taken at the start, not at the finish: a run overtaken while still stepping completes
    // normally, but its settle checks find a newer serial and stay silent.
    run->serial = ++m_serial;
    run->done = std::move(done);
    step(run);
}

void LinkedSwitcher::step(const std::shared_ptr<Run> &run)
{
    if (run->next >= run->group.size()) {
        finish(run);
        return;
    }
    // The index advances before the switch starts, so the completion's call to step takes the next
    // desktop.
    const Desktop desktop = run->group[run->next++];
    const QString uuid = desktop.display.uuid;
    const QString label = displayLabelForUuid(uuid);
    const auto current = m_catalog.currentDesktopOnDisplay(uuid);
    // Read before the switch, since afterwards the catalog may name the desktop just reached.
    const QString from = current ? current->displayName() : QStringLiteral("?");
    QPointer<LinkedSwitcher> self = this;
    m_switcher.switchTo(desktop.space, desktop.display, std::nullopt,
                        [self, run, desktop, label, from, uuid](SwitchOutcome outcome) {
        // The completion can arrive after this object is destroyed; the chain then ends without
        // touching it, and done is not called.
        if (!self)
            return;
        if (outcome) {
            self->write(QStringLiteral("Vorlune linked switch: %1: %2 -> %3 via %4, %5 attempt(s), %6 ms")
                            .arg(label, from, desktop.displayName(), engineKindRawValue(outcome->engine),
                                 QString::number(outcome->attempts), milliseconds(outcome->elapsed)));
            // Later landings are logged but do not replace the first, which is what done receives.
            if (!run->first)
                run->first = *outcome;
        } else if (outcome.error().is(SwitchError::Kind::alreadyThere)) {
            ++run->alreadyThere;
            // The switcher's "already there" is compared with a fresh reading; the log line gains
            // a suffix only when that reading differs or is missing.
            const auto showing = self->settleProbe(uuid);
            const QString suffix = showing && *showing == desktop.space.id
                ? QString()
                : QStringLiteral(" by the snapshot, but the window server shows ")
                    + self->describeShowing(showing, uuid);
            self->write(QStringLiteral("Vorlune linked switch: %1: already on %2%3")
                            .arg(label, desktop.displayName(), suffix));
        } else {
            // A failure, cancellation included, is recorded and the remaining displays are still
            // tried.
            run->failures.append({label, outcome.error()});
            self->write(QStringLiteral("Vorlune linked switch: %1 did not follow: %2")
                            .arg(label, failureCaseName(outcome.error())));
        }
        self->step(run);
    });
}

void LinkedSwitcher::finish(const std::shared_ptr<Run> &run)
{
    // Without a landing there is no summary, notification or settle check; the failure reaches the
    // caller through done alone. The last choice, targetNotInSnapshot, applies only to an empty
    // group, since every step otherwise adds to one of the tallies.
    if (!run->first) {
        SwitchFailure failure = !run->failures.isEmpty() ? run->failures.first().second
            : run->alreadyThere > 0                     ? SwitchFailure(SwitchError::Kind::alreadyThere)
                                                        : SwitchFailure(SwitchError::Kind::targetNotInSnapshot);
        if (run->done)
            run->done(std::unexpected(std::move(failure)));
        return;
    }
    // Landings are not printed but follow from the rest: 4 displays, 1 already there and 1 failed
    // leave 2 that landed.
    write(QStringLiteral("Vorlune linked switch: %1 displays, %2 already there, %3 failed, %4 ms")
              .arg(QString::number(run->group.size()), QString::number(run->alreadyThere),
                   QString::number(run->failures.size()), milliseconds(m_clock->now() - run->startedAt)));
    // Only the first failure is shown to the user; the others appear in the log.
    if (!run->failures.isEmpty() && notify) {
        const auto &[label, failure] = run->failures.first();
        notify(label + QStringLiteral(" did not follow: ") + failure.description());
    }
    scheduleSettleChecks(run->group, run->serial);
    if (run->done)
        run->done(*run->first);
}

void LinkedSwitcher::scheduleSettleChecks(const QList<Desktop> &group, qint64 serial)
{
    // group.first() below needs an element.
    if (group.isEmpty())
        return;
    QList<std::pair<DisplayId, SpaceId>> expected;
    for (const Desktop &desktop : group)
        expected.append({desktop.display, desktop.space.id});
    const Desktop first = group.first();
    for (qsizetype i = 0; i < settleDelays.size(); ++i) {
        const double delay = settleDelays[i];
        // With delays of 1 and 3 seconds, both checks write a log line but only the one at 1
        // second calls onSettled.
        const bool reportsToOwner = i == 0;
        m_clock->schedule(delay, this, [this, expected, first, serial, delay, reportsToOwner] {
            // A newer linked switch has started; its own checks replace these.
            if (m_serial != serial)
                return;
            const auto entries =
                SwitchSettle::entries(expected, [this](const QString &uuid) { return settleProbe(uuid); });
            QStringList texts;
            for (const SwitchSettle::Entry &entry : entries)
                texts << describeSettleEntry(entry, first);
            const auto frontmost = frontmostName ? frontmostName() : std::nullopt;
            write(QStringLiteral("Vorlune linked switch settle +%1s: %2; frontmost %3")
                      .arg(QString::number(delay, 'f', 0), texts.join(QStringLiteral("; ")),
                           frontmost.value_or(QStringLiteral("none"))));
            if (reportsToOwner && onSettled)
                onSettled(first, entries);
        });
    }
}

void LinkedSwitcher::write(const QString &line) const
{
    if (log)
        log(line);
}

QString LinkedSwitcher::displayLabelForUuid(const QString &uuid) const
{
    return m_catalog.displayNameForUuid(uuid).value_or(uuid);
}

// Keeps two cases apart: no reading at all, and a Space that was read but is not among the
// catalog's desktops for that display.
QString LinkedSwitcher::describeShowing(std::optional<SpaceId> showing, const QString &displayUuid) const
{
    if (!showing)
        return QStringLiteral("nothing readable");
    for (const Desktop &desktop : m_catalog.desktopsOnDisplay(displayUuid)) {
        if (desktop.space.id == *showing)
            return desktop.displayName();
    }
    return QStringLiteral("an unnamed Space");
}

std::optional<SpaceId> LinkedSwitcher::settleProbe(const QString &displayUuid) const
{
    // The installed probe is asked first; without one, or when it has no answer, the provider's
    // snapshot decides. None means neither source could tell.
    if (const auto probe = SwitchSettle::probe()) {
        if (const auto showing = probe(displayUuid))
            return showing;
    }
    const auto snapshot = m_provider.snapshot();
    if (!snapshot)
        return std::nullopt;
    const auto display = snapshot->displaySpacesForUuid(displayUuid);
    if (!display)
        return std::nullopt;
    return display->currentId;
}

QString LinkedSwitcher::describeSettleEntry(const SwitchSettle::Entry &entry, const Desktop &desktop) const
{
    const QString label = displayLabelForUuid(entry.display.uuid);
    if (entry.isSettled())
        return label + QStringLiteral(" on ") + desktop.displayName();
    return label + QStringLiteral(" LEFT for ") + describeShowing(entry.showing, entry.display.uuid);
}

} // namespace vorlune

#include "moc_LinkedSwitcher.cpp"
