#pragma once

#include <QString>
#include <functional>

namespace vorlune::app {

// One line per event to the system log (identity "Vorlune"). The line is passed
// as an argument, never as a format, so outside text cannot inject directives.
class SystemLog {
public:
    static void write(const QString &line);

    // Tests read the lines written while a sink is set; nothing reaches syslog then.
    using Sink = std::function<void(const QString &)>;
    static void setSink(Sink sink);
};

} // namespace vorlune::app
