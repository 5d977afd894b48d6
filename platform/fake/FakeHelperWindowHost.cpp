/*
 * Keeps in memory which spaces each window is on, and writes a text log of the changes and
 * activations asked for. The ids come from makeWindow; adding and removing edit the list that
 * spacesForWindow reads back, and closing a window forgets it. Placement reads are counted instead
 * of logged.
 */
#include "platform/fake/FakeHelperWindowHost.h"

namespace vorlune::fake {

namespace {

QString numbers(const QList<quint64> &list)
{
    QStringList parts;
    for (quint64 value : list)
        parts.append(QString::number(value));
    return parts.join(QLatin1Char(','));
}

} // namespace

qint64 FakeHelperWindowHost::makeWindow(const QString &displayUuid)
{
    // The new window has no entry in spacesOf, so it is on no space until one is added.
    const qint64 window = nextWindow++;
    ++windowsOpen;
    log.append(QStringLiteral("make %1 %2").arg(window).arg(displayUuid));
    return window;
}

void FakeHelperWindowHost::orderOutAndClose(qint64 window)
{
    --windowsOpen;
    // The keys are 32 bits wide, so a larger id must not be narrowed: 4294967297 would become 1
    // and erase another window's spaces.
    if (window >= 1 && window <= qint64(0xFFFFFFFFu))
        spacesOf.erase(quint32(window));
    log.append(QStringLiteral("close %1").arg(window));
}

QList<quint64> FakeHelperWindowHost::spacesForWindow(quint32 windowId)
{
    // Counted before the check, so reads made while placement is off count as well.
    ++placementReads;
    if (!placesWindows)
        return {};
    const auto found = spacesOf.find(windowId);
    return found == spacesOf.end() ? QList<quint64>{} : found->second;
}

void FakeHelperWindowHost::addWindowToSpaces(quint32 windowId, const QList<quint64> &spaces)
{
    // Logged first, so the request shows even when placesWindows is false and nothing changes.
    log.append(QStringLiteral("add %1 %2").arg(windowId).arg(numbers(spaces)));
    if (!placesWindows)
        return;
    QList<quint64> &list = spacesOf[windowId];
    for (quint64 space : spaces) {
        // A space is kept once, in the order first added: adding 7 and 9 to 5, 7 gives 5, 7, 9.
        if (!list.contains(space))
            list.append(space);
    }
}

void FakeHelperWindowHost::removeWindowFromSpaces(quint32 windowId, const QList<quint64> &spaces)
{
    log.append(QStringLiteral("remove %1 %2").arg(windowId).arg(numbers(spaces)));
    if (!placesWindows)
        return;
    // An unknown window gets an empty list here, which reads back the same as no entry.
    QList<quint64> &list = spacesOf[windowId];
    for (quint64 space : spaces)
        list.removeAll(space);
}

void FakeHelperWindowHost::activateWindow(qint64 window)
{
    // Logged before the callback, so whatever the callback logs comes after this entry.
    log.append(QStringLiteral("activateWindow %1").arg(window));
    if (onActivateWindow)
        onActivateWindow(window);
}

void FakeHelperWindowHost::activateApplication(qint32 pid)
{
    log.append(QStringLiteral("activateApp %1").arg(pid));
    if (onActivateApplication)
        onActivateApplication(pid);
}

void FakeHelperWindowHost::activateFileManager()
{
    log.append(QStringLiteral("activateFileManager"));
}

std::optional<QRectF> FakeHelperWindowHost::screenFrame(const QString &displayUuid)
{
    // A scan instead of a key lookup, because the UUIDs are compared without regard to case.
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it) {
        if (it.key().compare(displayUuid, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return std::nullopt;
}

} // namespace vorlune::fake
