// A desktop snapshot as the window server's readers and the fixtures give it.
#include "core/spaces/SnapshotParser.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDateTime now = QDateTime::fromSecsSinceEpoch(1'770'000'000, Qt::UTC);
    (void)vorlune::SnapshotParser::parseFixtureData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                                    now);
    return 0;
}
