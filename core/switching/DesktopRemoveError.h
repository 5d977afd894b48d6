#pragma once

#include <QString>

namespace vorlune {

// Why the requested desktops cannot be deleted; checked before the desktop
// overview opens. description() is the sentence shown to the user.
class DesktopRemoveError {
public:
    enum class Kind { notAUserDesktop, lastOnDisplay, notOnDisplay };

    DesktopRemoveError(Kind kind) : m_kind(kind) {} // NOLINT: a case converts implicitly

    Kind kind() const { return m_kind; }
    QString description() const;

    bool operator==(const DesktopRemoveError &) const = default;

private:
    Kind m_kind;
};

} // namespace vorlune
