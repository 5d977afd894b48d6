#include "Vorlune/state/AppSettings.h"

#include "Vorlune/state/JsonSettingsFormat.h"
#include "Vorlune/state/SystemLog.h"
#include "core/common/StoredFile.h"
#include "platform/xdg/XdgAutostart.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QLocale>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace vorlune::app {

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The leading integer of a text, as the platform's integer reading of texts takes
// it: white space, an optional sign, digits; none gives 0.
qint64 leadingInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed[end] == u'+' || trimmed[end] == u'-'))
        ++end;
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    bool ok = false;
    const qint64 value = trimmed.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

// The text of a stored text or number; none for anything else.
std::optional<QString> textOf(const QVariant &stored)
{
    switch (stored.typeId()) {
    case QMetaType::QString:
        return stored.toString();
    case QMetaType::Bool:
        return stored.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return stored.toString();
    case QMetaType::Double:
        return QString::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return std::nullopt;
    }
}

// The readings a preference's row names. Each reads a stored value (invalid when the key
// is absent) back, falling back on the preference's default, and gives what is stored
// for a value: nothing removes the key.

// true or false, or the numbers 0 and 1; anything else is the default.
struct Flag {
    static bool read(const QVariant &stored, bool fallback)
    {
        if (stored.typeId() == QMetaType::Bool)
            return stored.toBool();
        if (!isNumber(stored))
            return fallback;
        const double number = stored.toDouble();
        if (number == 0)
            return false;
        if (number == 1)
            return true;
        return fallback;
    }
    static std::optional<QVariant> stored(bool value) { return value; }
};

// Leniently: "yes", "true" and a text leading with a non-zero integer are true, and so is
// any non-zero number.
struct Boolean {
    static bool read(const QVariant &stored, bool fallback)
    {
        if (stored.typeId() == QMetaType::QString) {
            const QString text = stored.toString().trimmed();
            if (text.compare(u"yes", Qt::CaseInsensitive) == 0
                || text.compare(u"true", Qt::CaseInsensitive) == 0)
                return true;
            return leadingInteger(text) != 0;
        }
        if (isNumber(stored))
            return stored.toDouble() != 0;
        return fallback;
    }
    static std::optional<QVariant> stored(bool value) { return value; }
};

// Any stored number; a text, or a whole number with no exact double, is the default.
struct Number {
    static double read(const QVariant &stored, double fallback)
    {
        if (!isNumber(stored))
            return fallback;
        if (stored.typeId() == QMetaType::LongLong) {
            const qint64 whole = stored.toLongLong();
            const double number = double(whole);
            // Beyond 2^53 a whole number has no exact double.
            if (number >= 9223372036854775808.0 || qint64(number) != whole)
                return fallback;
            return number;
        }
        return stored.toDouble();
    }
    static std::optional<QVariant> stored(double value) { return value; }
};

// A whole number: a text by its leading integer, a fraction towards zero; NaN, infinite
// and out-of-range numbers are 0.
struct Integer {
    static qint64 read(const QVariant &stored, qint64 fallback)
    {
        if (stored.typeId() == QMetaType::QString)
            return leadingInteger(stored.toString());
        if (stored.typeId() == QMetaType::Double) {
            const double number = stored.toDouble();
            if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
                return 0;
            return qint64(number);
        }
        if (isNumber(stored))
            return stored.toLongLong();
        return fallback;
    }
    static std::optional<QVariant> stored(qint64 value) { return value; }
};

// Each enumeration's raw texts, in and out.
template <typename E> struct RawForm;
template <> struct RawForm<TrayStyle> {
    static constexpr auto from = trayStyleFromRaw;
    static constexpr auto to = trayStyleRawValue;
};
template <> struct RawForm<vorlune::DisplayLinkMode> {
    static constexpr auto from = vorlune::displayLinkModeFromRaw;
    static constexpr auto to = vorlune::displayLinkModeRawValue;
};
template <> struct RawForm<BoardChord> {
    static constexpr auto from = boardChordFromRaw;
    static constexpr auto to = boardChordRawValue;
};
template <> struct RawForm<DragModifier> {
    static constexpr auto from = dragModifierFromRaw;
    static constexpr auto to = dragModifierRawValue;
};

// An enumeration by its raw text, matched exactly; any other text is the default.
struct RawValue {
    template <typename E> static E read(const QVariant &stored, E fallback)
    {
        return RawForm<E>::from(textOf(stored).value_or(QString())).value_or(fallback);
    }
    template <typename E> static std::optional<QVariant> stored(E value) { return RawForm<E>::to(value); }
};

// A text, or a number's text; absent for anything else, and absence removes the key.
struct Text {
    static std::optional<QString> read(const QVariant &stored, const std::optional<QString> &fallback)
    {
        const auto text = textOf(stored);
        return text ? text : fallback;
    }
    static std::optional<QVariant> stored(const std::optional<QString> &value)
    {
        return value ? std::optional<QVariant>(*value) : std::nullopt;
    }
};

// The per-display Board appearances as one JSON object in the file, whole or not
// at all; older versions stored the object's text as bytes, which is still read.
// A map with no JSON form (a size that is not finite) removes the key.
struct BoardJson {
    static BoardPerDisplay read(const QVariant &stored, const BoardPerDisplay &fallback)
    {
        if (stored.typeId() == QMetaType::QVariantMap)
            return boardPerDisplayFromJson(QJsonObject::fromVariantMap(stored.toMap())).value_or(fallback);
        if (stored.typeId() == QMetaType::QByteArray)
            return decodeBoardPerDisplay(stored.toByteArray()).value_or(fallback);
        return fallback;
    }
    static std::optional<QVariant> stored(const BoardPerDisplay &value)
    {
        const auto object = boardPerDisplayToJson(value);
        return object ? std::optional<QVariant>(object->toVariantMap()) : std::nullopt;
    }
};

} // namespace

AppSettings &AppSettings::shared()
{
    static AppSettings *instance = new AppSettings(defaultFilePath());
    return *instance;
}

QString AppSettings::defaultFilePath()
{
    return xdg::XdgAutostart::configHome() + QStringLiteral("/Vorlune/preferences.json");
}

AppSettings::AppSettings(const QString &filePath, QObject *parent)
    : AppSettings(filePath, std::make_unique<xdg::XdgAutostart>(QCoreApplication::applicationFilePath()), parent)
{
}

AppSettings::AppSettings(const QString &filePath, std::unique_ptr<vorlune::LaunchAtLogin> launchAtLogin,
                         QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_launchAtLogin(std::move(launchAtLogin))
{
    const QFileInfo info(filePath);
    vorlune::storedfile::removeStaleTemporaries(info.absolutePath(), {info.fileName()},
                                                QDateTime::currentDateTimeUtc());
    // QSettings reads whatever is at the path and writes through a link: a link,
    // folder, pipe or oversized file there is left alone, and this run keeps its
    // preferences in a file of its own.
    if (const auto bytes = vorlune::storedfile::read(filePath); !bytes) {
        m_problem = vorlune::storedfile::Problem{filePath, bytes.error(), std::nullopt};
        m_scratch = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<QSettings>(m_scratch->filePath(QStringLiteral("preferences.json")),
                                              JsonSettingsFormat::format());
        SystemLog::write(QStringLiteral("Vorlune: the preferences file cannot be used (") + bytes.error()
                         + QStringLiteral("): ") + filePath);
    } else {
        m_store = std::make_unique<QSettings>(filePath, JsonSettingsFormat::format());
    }
    // QSettings would overwrite a file it could not read at the first change, and
    // with it whatever the user could still recover: it is set aside instead. An
    // empty file is no file Vorlune wrote either (it is cut short by a full disk).
    QString damage;
    if (!m_problem && m_store->status() == QSettings::FormatError)
        damage = QStringLiteral("it is not JSON");
    else if (const auto bytes = vorlune::storedfile::read(filePath); !m_problem && bytes && *bytes
             && (*bytes)->trimmed().isEmpty())
        damage = QStringLiteral("it is empty");
    if (!damage.isEmpty()) {
        m_store.reset();
        const auto aside = vorlune::storedfile::setAside(filePath, QDateTime::currentDateTimeUtc());
        if (aside) {
            m_problem = vorlune::storedfile::Problem{filePath, damage, *aside};
            SystemLog::write(QStringLiteral("Vorlune: the preferences file was damaged and was set aside as ") + *aside);
            m_store = std::make_unique<QSettings>(filePath, JsonSettingsFormat::format());
        } else {
            m_problem = vorlune::storedfile::Problem{
                filePath, damage + QStringLiteral("; could not move it aside: ") + aside.error(), std::nullopt};
            SystemLog::write(QStringLiteral("Vorlune: the preferences file is damaged and could not be set aside: ")
                             + filePath);
            m_scratch = std::make_unique<QTemporaryDir>();
            m_store = std::make_unique<QSettings>(m_scratch->filePath(QStringLiteral("preferences.json")),
                                                  JsonSettingsFormat::format());
        }
    }
    // Each member holds its default until its key is read.
#define VORLUNE_PREFERENCE_READ(name, Name, Type, key, fallback, reading) m_##name = reading::read(value(prefkey::name), m_##name);
    VORLUNE_PREFERENCES(VORLUNE_PREFERENCE_READ)
#undef VORLUNE_PREFERENCE_READ
    forgetLeftovers();
}

void AppSettings::forgetLeftovers()
{
    // Per-display Board appearances kept as bytes by older versions are written
    // again as the JSON object a user can read; bytes that do not decode stay.
    if (value(prefkey::boardPerDisplay).typeId() == QMetaType::QByteArray
        && decodeBoardPerDisplay(value(prefkey::boardPerDisplay).toByteArray())) {
        if (const auto stored = BoardJson::stored(m_boardPerDisplay))
            setValue(prefkey::boardPerDisplay, *stored);
    }
    // Kept by older versions, read by nothing.
    for (const QString &key : leftoverKeys) {
        if (contains(key))
            remove(key);
    }
}

AppSettings::~AppSettings() = default;

QVariant AppSettings::value(const QString &key) const
{
    return m_store->value(JsonSettingsFormat::escapeKey(key));
}

bool AppSettings::contains(const QString &key) const
{
    return m_store->contains(JsonSettingsFormat::escapeKey(key));
}

void AppSettings::setValue(const QString &key, const QVariant &value)
{
    m_store->setValue(JsonSettingsFormat::escapeKey(key), value);
    syncSoon();
    emit valueChanged(key);
}

void AppSettings::remove(const QString &key)
{
    m_store->remove(JsonSettingsFormat::escapeKey(key));
    syncSoon();
    emit valueChanged(key);
}

void AppSettings::sync()
{
    m_syncQueued = false;
    if (m_writeFailed) {
        // A QSettings keeps its error for good: a new one over the same file, which
        // shares the unwritten changes, writes them afresh.
        std::unique_ptr<QSettings> fresh = std::make_unique<QSettings>(m_filePath, JsonSettingsFormat::format());
        m_store.swap(fresh);
        m_writeFailed = false;
    }
    errno = 0;
    m_store->sync();
    // QSettings keeps the reason to itself; the system's is the last one it met.
    const int error = errno;
    // This run's own file stands in for one told of at start.
    if (m_scratch)
        return;
    m_writeFailed = m_store->status() == QSettings::AccessError;
    if (!onWritten)
        return;
    if (!m_writeFailed)
        onWritten(m_filePath, {});
    else
        onWritten(m_filePath, error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                         : QStringLiteral("the file could not be written"));
}

void AppSettings::syncSoon()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_syncQueued)
            sync();
    });
}

void AppSettings::store(const QString &key, const std::optional<QVariant> &stored)
{
    if (stored)
        m_store->setValue(JsonSettingsFormat::escapeKey(key), *stored);
    else
        m_store->remove(JsonSettingsFormat::escapeKey(key));
    syncSoon();
}

BoardAppearance AppSettings::globalBoardAppearance() const
{
    return BoardAppearance{m_boardTileWidth, m_boardNameSize, m_boardAppIconSize,
                           m_boardShowAppNames};
}

BoardAppearance AppSettings::boardAppearance(const std::optional<QString> &screen) const
{
    if (screen) {
        const auto it = m_boardPerDisplay.constFind(*screen);
        if (it != m_boardPerDisplay.constEnd())
            return *it;
    }
    return globalBoardAppearance();
}

void AppSettings::setBoardAppearance(const std::optional<QString> &screen,
                                     const BoardAppearance &appearance)
{
    if (!screen) {
        setBoardTileWidth(appearance.tileWidth);
        setBoardNameSize(appearance.nameSize);
        setBoardAppIconSize(appearance.appIconSize);
        setBoardShowAppNames(appearance.showAppNames);
        return;
    }
    BoardPerDisplay map = m_boardPerDisplay;
    map.insert(*screen, appearance);
    setBoardPerDisplay(map);
}

void AppSettings::resetBoardAppearance(const QString &screen)
{
    BoardPerDisplay map = m_boardPerDisplay;
    map.remove(screen);
    setBoardPerDisplay(map);
}

void AppSettings::useBoardAppearanceForEveryDisplay(const std::optional<QString> &fromScreen)
{
    const BoardAppearance source = boardAppearance(fromScreen);
    setBoardPerDisplay(BoardPerDisplay{});
    setBoardAppearance(std::nullopt, source);
}

QString AppSettings::autostartFilePath()
{
    return xdg::XdgAutostart::entryPath();
}

void AppSettings::setLaunchCommand(QString command)
{
    m_launchAtLogin = std::make_unique<xdg::XdgAutostart>(std::move(command));
}

bool AppSettings::launchAtLogin() const
{
    return m_launchAtLogin->isOn();
}

void AppSettings::setLaunchAtLogin(bool on)
{
    const auto turned = m_launchAtLogin->turn(on);
    if (onWritten)
        onWritten(autostartFilePath(), turned ? QString() : turned.error());
    emit objectWillChange();
}

// Observers hear of the change before and as it happens; then the preference is kept
// and stored. The same value is announced and written again.
#define VORLUNE_PREFERENCE_SET(name, Name, Type, key, fallback, reading) \
    void AppSettings::set##Name(Type value)                              \
    {                                                                    \
        emit objectWillChange();                                         \
        emit name##Changed(value);                                       \
        m_##name = value;                                                \
        store(prefkey::name, reading::stored(value));                    \
    }
VORLUNE_PREFERENCES(VORLUNE_PREFERENCE_SET)
#undef VORLUNE_PREFERENCE_SET

} // namespace vorlune::app

#include "moc_AppSettings.cpp"
