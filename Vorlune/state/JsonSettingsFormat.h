#pragma once

#include <QSettings>
#include <QString>

namespace vorlune::app {

// A QSettings file format that keeps every value's kind: the file is one flat JSON
// object, a number stays a number, text stays text, a flag stays a flag. Byte
// arrays are kept as {"$bytes": base64}. Keys are stored as given; callers pass
// them through escapeKey(), so "/" and "\" are not taken for QSettings groups.
class JsonSettingsFormat {
public:
    // Registered once per process; later calls return the same format.
    static QSettings::Format format();
    // The reader of the format: false when the bytes are no JSON object.
    static bool parse(const QByteArray &bytes, QSettings::SettingsMap &map);

    // "%" -> "%25", "/" -> "%2F", "\" -> "%5C"; unescapeKey() reverses it.
    static QString escapeKey(const QString &key);
    static QString unescapeKey(const QString &key);
};

} // namespace vorlune::app
