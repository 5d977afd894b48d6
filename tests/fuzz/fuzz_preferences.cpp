// preferences.json: any bytes give settings or a refusal, never a crash.
#include "Vorlune/state/JsonSettingsFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QSettings::SettingsMap map;
    vorlune::app::JsonSettingsFormat::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), map);
    return 0;
}
