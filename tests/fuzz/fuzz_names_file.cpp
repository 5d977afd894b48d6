// desktops.json as read at start: any bytes give a file or a reason, never a crash.
#include "core/catalog/NameStoreFile.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vorlune;
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1'770'000'000, Qt::UTC);
    const auto decoded = NameStoreFile::decoded(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), now);
    if (decoded) {
        // What was read is written back and read again to the same content.
        const auto again = NameStoreFile::decoded(decoded->encoded(), now);
        if (!again || again->encoded() != decoded->encoded())
            __builtin_trap();
    }
    return 0;
}
