#pragma once

#include "core/switching/SwitchError.h"

#include <QString>
#include <optional>

namespace vorlune {

// Why the desktop overview's automation did not start or could not open; nothing
// has changed when one of these is reported. description() is the sentence shown
// to the user.
class SpaceReorderError {
public:
    enum class Kind {
        session,
        accessibilityNotTrusted,
        mruSpacesOn,
        overviewOpen,
        displayNotAttached,
        displayNotInSnapshot,
        overviewDidNotOpen,
        spacesBarNotFound,
    };

    SpaceReorderError(Kind kind) : m_kind(kind) {} // NOLINT: a case converts implicitly
    static SpaceReorderError session(SwitchError error) { return SpaceReorderError(error); }

    Kind kind() const { return m_kind; }
    // Present exactly for Kind::session.
    const std::optional<SwitchError> &sessionError() const { return m_session; }

    QString description() const;

    bool operator==(const SpaceReorderError &) const = default;

private:
    explicit SpaceReorderError(SwitchError error) : m_kind(Kind::session), m_session(error) {}

    Kind m_kind;
    std::optional<SwitchError> m_session;
};

} // namespace vorlune
