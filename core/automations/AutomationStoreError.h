#pragma once

#include <QString>

namespace vorlune {

// Why "automations.json" cannot be used or written; description() is shown to the user.
class AutomationStoreError {
public:
    enum class Kind {
        notLoaded,         // payload: the reason
        unsupportedSchema, // payload: the version found
        saveFailed,        // payload: the system's description of what failed
    };

    static AutomationStoreError notLoaded(QString reason) { return AutomationStoreError(Kind::notLoaded, std::move(reason)); }
    static AutomationStoreError unsupportedSchema(qint64 version)
    {
        return AutomationStoreError(Kind::unsupportedSchema, {}, version);
    }
    static AutomationStoreError saveFailed(QString description)
    {
        return AutomationStoreError(Kind::saveFailed, std::move(description));
    }

    Kind kind() const { return m_kind; }
    const QString &reason() const { return m_reason; }
    qint64 version() const { return m_version; }
    QString description() const;
    // A write that failed is told through the store's onWritten, with the file's path.
    bool isToldByStore() const { return m_kind == Kind::saveFailed; }

    bool operator==(const AutomationStoreError &) const = default;

private:
    AutomationStoreError(Kind kind, QString reason, qint64 version = 0)
        : m_kind(kind), m_reason(std::move(reason)), m_version(version)
    {
    }

    Kind m_kind;
    QString m_reason;
    qint64 m_version;
};

} // namespace vorlune
