// automations.json: any bytes give automations or a reason, never a crash.
#include "core/automations/Automation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vorlune;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Bytes that are not JSON leave a null document, which goes on as an empty array.
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    // Whatever is accepted must be accepted again once written out, and give the same JSON; a
    // difference traps, which the fuzzer reports as a crash.
    if (const auto file = AutomationFile::fromJson(value)) {
        const auto again = AutomationFile::fromJson(file->toJson());
        if (!again || again->toJson() != file->toJson())
            __builtin_trap();
    }
    return 0;
}
