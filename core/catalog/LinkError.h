#pragma once

#include "core/catalog/NameError.h"

#include <QString>
#include <optional>

namespace vorlune {

// Why two desktops were not linked; description() is the sentence shown to the user.
class LinkError {
public:
    enum class Kind { notOnOtherDisplay, duplicateName };

    static LinkError notOnOtherDisplay() { return LinkError(Kind::notOnOtherDisplay, std::nullopt); }
    // The shared name would clash with another desktop of one of the two displays.
    static LinkError duplicateName(NameError error) { return LinkError(Kind::duplicateName, std::move(error)); }

    Kind kind() const { return m_kind; }
    const std::optional<NameError> &nameError() const { return m_nameError; }
    QString description() const;

    bool operator==(const LinkError &) const = default;

private:
    LinkError(Kind kind, std::optional<NameError> nameError) : m_kind(kind), m_nameError(std::move(nameError)) {}

    Kind m_kind;
    std::optional<NameError> m_nameError;
};

} // namespace vorlune
