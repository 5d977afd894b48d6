/*
 * Stands between the program and the WindowServer, checking that a call can be answered before
 * making it and tidying what comes back. publishesDesktops settles once whether desktops are
 * available at all, and supports combines that with a fresh lookup of the single call. Reading the
 * desktops or the connection id reports an error when they are unavailable, while the other
 * wrappers turn a missing call into an empty answer. callReport goes round these gates and lists
 * the raw presence of the calls.
 */
#include "core/spaces/EwmhSupport.h"

#include "core/spaces/SnapshotParser.h"

namespace vorlune {

namespace {

using F = WindowServerCall;

// These are the calls publishesDesktops tests by name; a change to one place needs the same change
// in the other, or the report will disagree with the gate.
constexpr F requiredCalls[] = {F::connectionId, F::desktopsByDisplay};
constexpr F reportedCalls[] = {
    F::currentSpaceOnDisplay, F::activeDisplayIdentifier, F::spaceType,          F::isDisplayAnimating,
    F::spacesForWindows,      F::addWindowsToSpaces,      F::removeWindowsFromSpaces,
};

// Qt can carry a dictionary as either type, so both are accepted.
bool isDictionary(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

} // namespace

bool EwmhSupport::publishesDesktops() const
{
    // call_once lets threads race to the first use: one does the lookup and the others wait for
    // its result. Since the answer is kept, a window manager that starts publishing desktops later
    // goes unnoticed by this object.
    std::call_once(m_once, [this] {
        // The second call is not looked up when the first is missing.
        m_available = m_server.hasCall(F::connectionId) && m_server.hasCall(F::desktopsByDisplay);
    });
    return m_available;
}

bool EwmhSupport::supports(WindowServerCall call)
{
    // The call is looked up anew each time, but the state of the desktops comes from the stored
    // answer.
    return m_server.hasCall(call) && publishesDesktops();
}

std::expected<QVariantList, SpaceKitError> EwmhSupport::desktopsByDisplay()
{
    // The three failures stay distinct: desktops not published, no answer from the server, and an
    // answer of the wrong shape.
    if (!publishesDesktops())
        return std::unexpected(SpaceKitError::ewmhUnavailable());
    const auto answer = m_server.desktopsByDisplay();
    if (!answer)
        return std::unexpected(SpaceKitError::enumerationFailed());
    const auto notDictionaries = [] {
        return SpaceKitError::malformed(QStringLiteral("managed display spaces is not an array of dictionaries"));
    };
    if (answer->typeId() != QMetaType::QVariantList)
        return std::unexpected(notDictionaries());
    QVariantList list = answer->toList();
    // One element of the wrong type rejects the whole answer, so callers may treat the elements of
    // a returned list as dictionaries.
    for (const QVariant &element : list) {
        if (!isDictionary(element))
            return std::unexpected(notDictionaries());
    }
    return list;
}

std::expected<quint32, SpaceKitError> EwmhSupport::connectionId()
{
    if (!publishesDesktops())
        return std::unexpected(SpaceKitError::ewmhUnavailable());
    return m_server.connectionId();
}

std::optional<quint64> EwmhSupport::currentSpaceOnDisplay(const QString &displayUuid)
{
    if (!supports(F::currentSpaceOnDisplay))
        return std::nullopt;
    const quint64 space = m_server.currentSpaceOnDisplay(displayUuid);
    // The server's 0 means no space here and becomes an absent value, so callers need not test for
    // it.
    return space == 0 ? std::nullopt : std::optional<quint64>(space);
}

bool EwmhSupport::isDisplayAnimating(const QString &displayUuid)
{
    return supports(F::isDisplayAnimating) && m_server.isDisplayAnimating(displayUuid);
}

std::optional<QString> EwmhSupport::activeDisplayIdentifier()
{
    if (!supports(F::activeDisplayIdentifier))
        return std::nullopt;
    return m_server.activeDisplayIdentifier();
}

std::optional<qint64> EwmhSupport::spaceType(quint64 space)
{
    if (!supports(F::spaceType))
        return std::nullopt;
    return qint64(m_server.spaceType(space));
}

// Unusable elements are dropped one by one instead of failing the call. Order and duplicates are
// kept, and an empty list can mean no spaces, a missing call or no answer.
QList<quint64> EwmhSupport::spacesForWindows(const QList<quint32> &windows, quint32 mask)
{
    if (!supports(F::spacesForWindows))
        return {};
    const auto answer = m_server.spacesForWindows(mask, windows);
    if (!answer)
        return {};
    QList<quint64> spaces;
    for (const QVariant &element : *answer) {
        // Only number objects count; text that looks like a number does not.
        if (element.typeId() == QMetaType::QString)
            continue;
        if (const auto number = SnapshotParser::unsignedValue(element))
            spaces.append(*number);
    }
    return spaces;
}

void EwmhSupport::addWindowsToSpaces(const QList<quint32> &windows, const QList<quint64> &spaces)
{
    if (supports(F::addWindowsToSpaces))
        m_server.addWindowsToSpaces(windows, spaces);
}

void EwmhSupport::removeWindowsFromSpaces(const QList<quint32> &windows, const QList<quint64> &spaces)
{
    if (supports(F::removeWindowsFromSpaces))
        m_server.removeWindowsFromSpaces(windows, spaces);
}

// Asks hasCall directly rather than supports, so a call can be listed as present even while the
// desktops are not published.
QList<CallPresence> EwmhSupport::callReport()
{
    QList<CallPresence> report;
    for (const F call : requiredCalls)
        report.append({windowServerCallName(call), m_server.hasCall(call), true});
    for (const F call : reportedCalls)
        report.append({windowServerCallName(call), m_server.hasCall(call), false});
    return report;
}

} // namespace vorlune
