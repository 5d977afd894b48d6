/*
 * Hands each line to the sink if one is set, otherwise to syslog at info level.
 */
#include "Vorlune/state/SystemLog.h"

#include <syslog.h>

namespace vorlune::app {

namespace {
SystemLog::Sink &sink()
{
    static SystemLog::Sink instance;
    return instance;
}
} // namespace

void SystemLog::write(const QString &line)
{
    if (sink()) {
        sink()(line);
        return;
    }
    syslog(LOG_INFO, "%s", line.toUtf8().constData());
}

void SystemLog::setSink(Sink newSink)
{
    // An empty sink restores syslog output.
    sink() = std::move(newSink);
}

} // namespace vorlune::app
