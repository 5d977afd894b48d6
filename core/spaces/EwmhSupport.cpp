#include "core/spaces/EwmhSupport.h"

#include "core/spaces/SnapshotParser.h"

namespace vorlune {

namespace {

using F = WindowServerFunction;

constexpr F requiredFunctions[] = {F::mainConnectionId, F::copyManagedDisplaySpaces};
constexpr F spaceManagementFunctions[] = {F::spaceCreate, F::spaceDestroy, F::spaceSetAbsoluteLevel, F::showSpaces,
                                          F::hideSpaces};
constexpr F reportedFunctions[] = {
    F::getActiveSpace,          F::managedDisplayGetCurrentSpace, F::copyActiveMenuBarDisplayIdentifier,
    F::copyManagedDisplayForSpace, F::spaceGetType,               F::managedDisplayIsAnimating,
    F::copyBestManagedDisplayForPoint, F::copySpacesForWindows,  F::addWindowsToSpaces,
    F::removeWindowsFromSpaces, F::getWindowWorkspace,            F::spaceCreate,
    F::spaceDestroy,            F::spaceSetAbsoluteLevel,         F::showSpaces,
    F::hideSpaces,              F::managedDisplaySetCurrentSpace,
};

bool isDictionary(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

} // namespace

bool EwmhSupport::publishesDesktops() const
{
    std::call_once(m_once, [this] {
        // The second function is not looked up when the first is missing.
        m_available = m_server.hasFunction(F::mainConnectionId) && m_server.hasFunction(F::copyManagedDisplaySpaces);
    });
    return m_available;
}

bool EwmhSupport::supports(WindowServerFunction function)
{
    return m_server.hasFunction(function) && publishesDesktops();
}

bool EwmhSupport::spaceGate()
{
    return canManageSpaces() && publishesDesktops();
}

std::expected<QVariantList, SpaceKitError> EwmhSupport::copyManagedDisplaySpaces()
{
    if (!publishesDesktops())
        return std::unexpected(SpaceKitError::ewmhUnavailable());
    const auto answer = m_server.copyManagedDisplaySpaces();
    if (!answer)
        return std::unexpected(SpaceKitError::enumerationFailed());
    const auto notDictionaries = [] {
        return SpaceKitError::malformed(QStringLiteral("managed display spaces is not an array of dictionaries"));
    };
    if (answer->typeId() != QMetaType::QVariantList)
        return std::unexpected(notDictionaries());
    QVariantList list = answer->toList();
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
    return m_server.mainConnectionId();
}

std::optional<quint64> EwmhSupport::currentSpaceOnDisplay(const QString &displayUuid)
{
    if (!supports(F::managedDisplayGetCurrentSpace))
        return std::nullopt;
    const quint64 space = m_server.managedDisplayGetCurrentSpace(displayUuid);
    return space == 0 ? std::nullopt : std::optional<quint64>(space);
}

bool EwmhSupport::isDisplayAnimating(const QString &displayUuid)
{
    return supports(F::managedDisplayIsAnimating) && m_server.managedDisplayIsAnimating(displayUuid);
}

std::optional<QString> EwmhSupport::activeMenuBarDisplayIdentifier()
{
    if (!supports(F::copyActiveMenuBarDisplayIdentifier))
        return std::nullopt;
    return m_server.copyActiveMenuBarDisplayIdentifier();
}

std::optional<qint64> EwmhSupport::spaceType(quint64 space)
{
    if (!supports(F::spaceGetType))
        return std::nullopt;
    return qint64(m_server.spaceGetType(space));
}

QList<quint64> EwmhSupport::copySpacesForWindows(const QList<quint32> &windows, quint32 mask)
{
    if (!supports(F::copySpacesForWindows))
        return {};
    const auto answer = m_server.copySpacesForWindows(mask, windows);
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

bool EwmhSupport::canManageSpaces()
{
    for (const F function : spaceManagementFunctions) {
        if (!m_server.hasFunction(function))
            return false;
    }
    return true;
}

std::optional<quint64> EwmhSupport::createSpace(qint32 level)
{
    if (!spaceGate())
        return std::nullopt;
    const quint64 space = m_server.spaceCreate(1);
    if (space == 0)
        return std::nullopt;
    m_server.spaceSetAbsoluteLevel(space, level);
    return space;
}

void EwmhSupport::destroySpace(quint64 space)
{
    if (!spaceGate())
        return;
    m_server.hideSpaces({space});
    m_server.spaceDestroy(space);
}

void EwmhSupport::showSpaces(const QList<quint64> &spaces)
{
    if (spaceGate())
        m_server.showSpaces(spaces);
}

void EwmhSupport::hideSpaces(const QList<quint64> &spaces)
{
    if (spaceGate())
        m_server.hideSpaces(spaces);
}

QList<SymbolPresence> EwmhSupport::symbolReport()
{
    QList<SymbolPresence> report;
    for (const F function : requiredFunctions)
        report.append({windowServerFunctionName(function), m_server.hasFunction(function), true});
    for (const F function : reportedFunctions)
        report.append({windowServerFunctionName(function), m_server.hasFunction(function), false});
    return report;
}

} // namespace vorlune
