#pragma once

#include <QString>

namespace vorlune {

// Why a text cannot be a desktop's name or alias; description() is the sentence
// shown to the user. Names are carried trimmed, in the case the user typed.
class NameError {
public:
    enum class Kind { tooLong, reserved, number, duplicateOnDisplay, tooManyAliases, empty };

    static NameError tooLong(int max) { return NameError(Kind::tooLong, {}, 0, max); }
    static NameError reserved(QString name) { return NameError(Kind::reserved, std::move(name), 0, 0); }
    static NameError number(QString name, qint64 value) { return NameError(Kind::number, std::move(name), value, 0); }
    static NameError duplicateOnDisplay(QString existingName)
    {
        return NameError(Kind::duplicateOnDisplay, std::move(existingName), 0, 0);
    }
    static NameError tooManyAliases(int max) { return NameError(Kind::tooManyAliases, {}, 0, max); }
    static NameError empty() { return NameError(Kind::empty, {}, 0, 0); }

    Kind kind() const { return m_kind; }
    // The refused name, or for duplicateOnDisplay the name already taken.
    const QString &name() const { return m_name; }
    const QString &existingName() const { return m_name; }
    qint64 value() const { return m_value; }
    int max() const { return m_max; }
    QString description() const;

    bool operator==(const NameError &) const = default;

private:
    NameError(Kind kind, QString name, qint64 value, int max)
        : m_kind(kind), m_name(std::move(name)), m_value(value), m_max(max) {}

    Kind m_kind;
    QString m_name;
    qint64 m_value;
    int m_max;
};

} // namespace vorlune
