/*
 * Carries a failure of reading the desktops as a plain comparable value, a kind with a detail
 * text. The constructor is private, so a new error comes from one of the three factories, which
 * leave the detail empty for the two kinds that take none.
 */
#pragma once

#include <QString>

namespace vorlune {

// The failures of reading the desktops; description() is the sentence shown to the user.
class SpaceKitError {
public:
    enum class Kind { malformed, ewmhUnavailable, enumerationFailed };

    static SpaceKitError malformed(QString detail) { return SpaceKitError(Kind::malformed, std::move(detail)); }
    static SpaceKitError ewmhUnavailable() { return SpaceKitError(Kind::ewmhUnavailable); }
    static SpaceKitError enumerationFailed() { return SpaceKitError(Kind::enumerationFailed); }

    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    QString description() const;

    bool operator==(const SpaceKitError &) const = default;

private:
    explicit SpaceKitError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind m_kind;
    QString m_detail;
};

} // namespace vorlune
