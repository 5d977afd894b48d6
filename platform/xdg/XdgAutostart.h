#pragma once

#include "core/common/LaunchAtLogin.h"

namespace vorlune::xdg {

// Launch at login as the desktop's autostart entry: the entry's presence turns it on,
// unless the entry itself says it is hidden or disabled.
class XdgAutostart : public LaunchAtLogin {
public:
    // `command` is the program the entry runs, kept as one argument whatever it holds.
    explicit XdgAutostart(QString command);

    // No real entry comes near this size; a larger one is not read.
    static constexpr qint64 entrySizeLimit = 64 * 1024;

    bool isOn() const override;
    // Whether the entry's text leaves it on: not hidden, not disabled.
    static bool isOnIn(const QByteArray &entry);
    std::expected<void, QString> turn(bool on) override;

    // "$XDG_CONFIG_HOME/autostart/vorlune.desktop".
    static QString entryPath();
    // $XDG_CONFIG_HOME when it is an absolute path, else "~/.config".
    static QString configHome();

private:
    QString m_command;
};

} // namespace vorlune::xdg
