// desktop-identities.json and the root window's lists: whatever they hold, the
// identities handed out stay within 32 bits and distinct.
#include "core/spaces/DesktopIdentityList.h"

#include <QJsonDocument>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vorlune;
    if (size < 1)
        return 0;
    const int count = data[0] % 40;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    const auto mirror = DesktopIdentityList::fromJson(document.object());
    if (!mirror)
        return 0;
    int next = 0;
    const auto uuid = [&] { return QStringLiteral("A0000000-0000-4000-8000-%1").arg(next++, 12, 10, QLatin1Char('0')); };
    // The same list stands for the root window too, as another program may have put it there.
    const auto list = DesktopIdentityList::reconciled(mirror->desktops, *mirror, count, uuid);
    QSet<quint64> ids;
    for (const DesktopIdentity &entry : list.desktops) {
        if (entry.id == 0 || entry.id > DesktopIdentityList::maximumId || ids.contains(entry.id))
            __builtin_trap();
        ids.insert(entry.id);
    }
    if (list.desktops.size() != count || DesktopIdentityList::fromJson(list.toJson()) != list)
        __builtin_trap();
    return 0;
}
