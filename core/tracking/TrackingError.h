#pragma once

#include <QString>

namespace vorlune {

// A failure of the tracking database or of its folder; description() is the sentence
// shown to the user (and logged after "Tracking unavailable: ").
class TrackingError {
public:
    enum class Kind {
        database,        // SQLite refused a statement or the file
        unreadableRow,   // a stored row does not fit its record
        folder,          // the database's folder could not be created
        invalidArgument, // a value no statement can carry
    };

    static TrackingError database(int code, int extendedCode, QString message)
    {
        return TrackingError(Kind::database, std::move(message), code, extendedCode);
    }
    static TrackingError unreadableRow(QString detail) { return TrackingError(Kind::unreadableRow, std::move(detail)); }
    static TrackingError folder(QString path) { return TrackingError(Kind::folder, std::move(path)); }
    static TrackingError invalidArgument(QString detail)
    {
        return TrackingError(Kind::invalidArgument, std::move(detail));
    }

    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    // SQLite's result codes for a database error, else 0.
    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }
    QString description() const;

    bool operator==(const TrackingError &) const = default;

private:
    TrackingError(Kind kind, QString detail, int code = 0, int extendedCode = 0)
        : m_kind(kind), m_detail(std::move(detail)), m_code(code), m_extendedCode(extendedCode)
    {
    }

    Kind m_kind;
    QString m_detail;
    int m_code;
    int m_extendedCode;
};

} // namespace vorlune
