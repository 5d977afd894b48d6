/*
 * Carries one reason why a desktop switch failed, plus an attempt count that matters only for
 * notLanded. A count can be attached from outside only through the notLanded() factory, because
 * the constructor that takes one is private. The kind selects the sentence, which is built anew on
 * each description() call.
 */
#pragma once

#include <QString>

namespace vorlune {

// The failures of a desktop switch; description() is the sentence shown to the user.
// Header-only: the session check (SessionState) raises some of these too.
class SwitchError {
public:
    enum class Kind {
        notLanded,
        alreadyThere,
        displayAnimating,
        overviewActive,
        accessibilityDenied,
        engineUnavailable,
        targetNotInSnapshot,
        screenLocked,
        sessionNotOnConsole,
    };

    SwitchError(Kind kind) : m_kind(kind) {} // NOLINT: a case converts implicitly
    // Converting the bare kind instead leaves the count at 0, so the text would read "after 0
    // attempts"; passing 3 here gives "after 3 attempts".
    static SwitchError notLanded(qint64 afterAttempts) { return SwitchError(Kind::notLanded, afterAttempts); }

    Kind kind() const { return m_kind; }
    qint64 attempts() const { return m_attempts; }

    QString description() const
    {
        switch (m_kind) {
        case Kind::notLanded:
            return QStringLiteral("Could not switch after ") + QString::number(m_attempts) + QStringLiteral(" attempts.");
        case Kind::alreadyThere:
            return QStringLiteral("You are already on that desktop.");
        case Kind::displayAnimating:
            return QStringLiteral("The display is still animating.");
        case Kind::overviewActive:
            return QStringLiteral("Close the desktop overview first.");
        case Kind::accessibilityDenied:
            return QStringLiteral("Instant switching needs the XTest and XInput2 extensions of the X server.");
        case Kind::engineUnavailable:
            return QStringLiteral("No switching engine is available.");
        case Kind::targetNotInSnapshot:
            return QStringLiteral("That desktop no longer exists.");
        case Kind::screenLocked:
            return QStringLiteral("Linux does not change desktops while the screen is locked.");
        case Kind::sessionNotOnConsole:
            return QStringLiteral("Another user is using this computer right now.");
        }
        // Reached only when m_kind holds no listed value; without a default label, compilers can
        // warn about a new kind that lacks a sentence.
        return {};
    }

    bool operator==(const SwitchError &other) const
    {
        // Two notLanded errors with 2 and 3 attempts differ; for other kinds the count is ignored.
        return m_kind == other.m_kind && (m_kind != Kind::notLanded || m_attempts == other.m_attempts);
    }

private:
    SwitchError(Kind kind, qint64 attempts) : m_kind(kind), m_attempts(attempts) {}

    Kind m_kind;
    qint64 m_attempts = 0;
};

} // namespace vorlune
