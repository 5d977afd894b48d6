// Application entries and the autostart entry: any bytes give an entry or a refusal, never a crash.
#include "core/automations/DesktopEntry.h"
#include "platform/xdg/XdgAutostart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto entry = vorlune::DesktopEntry::parse(bytes, QStringLiteral("/fuzz.desktop"), QStringLiteral("fuzz")))
        (void)entry->commandLine();
    (void)vorlune::xdg::XdgAutostart::isOnIn(bytes);
    return 0;
}
