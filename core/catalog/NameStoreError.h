#pragma once

#include <QString>

namespace vorlune {

// Why "desktops.json" could not be read or is not being saved; description()
// is the sentence a caller may show.
class NameStoreError {
public:
    enum class Kind { unsupportedSchema, notLoaded, writeFailed };

    static NameStoreError unsupportedSchema(qint64 version) { return NameStoreError(Kind::unsupportedSchema, version, {}); }
    static NameStoreError notLoaded(QString reason) { return NameStoreError(Kind::notLoaded, 0, std::move(reason)); }
    // The file keeps its previous content; the reason is the platform's.
    static NameStoreError writeFailed(QString reason) { return NameStoreError(Kind::writeFailed, 0, std::move(reason)); }

    Kind kind() const { return m_kind; }
    qint64 version() const { return m_version; }
    const QString &reason() const { return m_reason; }
    QString description() const;

    bool operator==(const NameStoreError &) const = default;

private:
    NameStoreError(Kind kind, qint64 version, QString reason)
        : m_kind(kind), m_version(version), m_reason(std::move(reason)) {}

    Kind m_kind;
    qint64 m_version;
    QString m_reason;
};

} // namespace vorlune
