/*
 * Names, writes and reads one automation step. The JSON form is an object with one member whose
 * key tells the kind and whose value holds that kind's fields. Writing picks the key by the
 * variant's index, while reading searches the same key list and then branches on the key's text.
 * Errors found inside the member travel back as std::expected through mapped and get the key as a
 * prefix from withContext.
 */
#include "core/automations/AutomationAction.h"

#include <algorithm>

#include "core/automations/JsonFields.h"
#include "core/common/Overloaded.h"

#include <QStringList>

namespace vorlune {

namespace {

// The order must match the alternatives of AutomationAction::Kind, since toJson uses kind.index()
// as the position here: OpenUrl is alternative 2 and so is "openURL". Reordering one list alone
// would write actions under the wrong key.
const QStringList &kindKeys()
{
    static const QStringList keys{"openApp", "openPath", "openURL", "runShortcut", "runShell",
                                  "appleScript", "pomodoro", "session", "wait"};
    return keys;
}

// Ignores trailing slashes: "/home/docs//" gives "docs" and "///" gives "/". Without any slash
// lastIndexOf returns -1, so the text is taken from position 0, whole. An empty path gives an
// empty text.
QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    // Stops at one character, so a path made only of slashes keeps one for the test below.
    while (end > 1 && path[end - 1] == u'/')
        --end;
    if (end == 1 && path[0] == u'/')
        return QStringLiteral("/");
    const QString trimmed = path.left(end);
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

// The shortest decimal text that reads back as the same number, whole numbers with ".0".
QString doubleText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Only a plain whole number lacks all four marks: 5 becomes "5.0", while 0.5 and 1e+20 stay as
    // they are.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf") && !text.contains(u"nan"))
        text += QStringLiteral(".0");
    return text;
}

// Hands the value to make, or passes the error on unchanged, so that each kind in fromObject needs
// only its member reads and a factory call.
template <class T, class F>
std::expected<AutomationAction, QString> mapped(std::expected<T, QString> value, F make)
{
    if (!value)
        return std::unexpected(value.error());
    return make(std::move(*value));
}

// Two members read together: the first one's error is reported before the second's.
template <class T, class U, class F>
std::expected<AutomationAction, QString> mapped(std::expected<T, QString> first, std::expected<U, QString> second,
                                                F make)
{
    // Both reads have already happened when this runs; the tests here alone fix which error is
    // reported.
    if (!first)
        return std::unexpected(first.error());
    if (!second)
        return std::unexpected(second.error());
    return make(std::move(*first), std::move(*second));
}

// Puts the kind in front of an error, as in: session: "op" is not start, pause or stop. A good
// result passes through untouched.
template <class T>
std::expected<T, QString> withContext(std::expected<T, QString> result, const QString &kind)
{
    if (!result)
        return std::unexpected(kind + QStringLiteral(": ") + result.error());
    return result;
}

} // namespace

QString rawValue(AutomationAction::SessionOp op)
{
    switch (op) {
    case AutomationAction::SessionOp::start: return QStringLiteral("start");
    case AutomationAction::SessionOp::pause: return QStringLiteral("pause");
    case AutomationAction::SessionOp::stop: return QStringLiteral("stop");
    }
    // Reached only for a value outside the enumeration. Each enumerator needs a case above,
    // because summary takes the first character of this text and an empty one has none.
    return {};
}

// Compares against rawValue, so reading and writing share one spelling. The match is exact:
// "Start" gives nullopt. A new operation must be added to this list as well, or it could be
// written but not read back.
std::optional<AutomationAction::SessionOp> sessionOpFromRaw(const QString &raw)
{
    for (const auto op : {AutomationAction::SessionOp::start, AutomationAction::SessionOp::pause,
                          AutomationAction::SessionOp::stop}) {
        if (rawValue(op) == raw)
            return op;
    }
    return std::nullopt;
}

QString AutomationAction::summary() const
{
    static const QString open = QStringLiteral("Open ");
    // There is no catch-all handler, so a kind added to the variant does not compile until it gets
    // a text here.
    return std::visit(
        Overloaded{
            [](const OpenApp &a) { return open + a.name.value_or(QStringLiteral("app")); },
            [](const OpenPath &a) { return open + lastPathComponent(a.path); },
            [](const OpenUrl &a) { return open + a.url; },
            [](const RunShortcut &a) { return QStringLiteral("Run Shortcut \u201C") + a.name + u'\u201D'; },
            [](const RunShell &) { return QStringLiteral("Run a shell script"); },
            [](const AppleScript &) { return QStringLiteral("Run an AppleScript"); },
            [](const Pomodoro &a) {
                return QStringLiteral("Pomodoro %1/%2 min").arg(a.minutes).arg(a.breakMinutes);
            },
            [](const Session &a) {
                QString op = rawValue(a.op);
                // Upper-cases the first letter for display only: start with the name Focus reads
                // "Start session “Focus”", and without a name just "Start session".
                op[0] = op[0].toUpper();
                QString text = op + QStringLiteral(" session");
                if (a.name)
                    text += QStringLiteral(" \u201C") + *a.name + u'\u201D';
                return text;
            },
            [](const Wait &a) { return QStringLiteral("Wait ") + doubleText(a.seconds) + u's'; },
        },
        kind);
}

// Shortcuts count as scripts along with shell and AppleScript text, although the action holds just
// a name for them.
bool AutomationAction::isScript() const
{
    return std::holds_alternative<RunShortcut>(kind) || std::holds_alternative<RunShell>(kind)
        || std::holds_alternative<AppleScript>(kind);
}

QJsonObject AutomationAction::toJson() const
{
    const QString key = kindKeys()[qsizetype(kind.index())];
    const QJsonObject value = std::visit(
        Overloaded{
            [](const OpenApp &a) {
                QJsonObject o{{"bundleID", a.bundleId}};
                // An absent name leaves the member out rather than writing null.
                if (a.name)
                    o["name"] = *a.name;
                return o;
            },
            [](const OpenPath &a) { return QJsonObject{{"path", a.path}}; },
            [](const OpenUrl &a) { return QJsonObject{{"url", a.url}}; },
            [](const RunShortcut &a) { return QJsonObject{{"name", a.name}}; },
            [](const RunShell &a) { return QJsonObject{{"script", a.script}}; },
            [](const AppleScript &a) { return QJsonObject{{"source", a.source}}; },
            [](const Pomodoro &a) {
                return QJsonObject{{"minutes", a.minutes}, {"breakMinutes", a.breakMinutes}};
            },
            [](const Session &a) {
                QJsonObject o{{"op", rawValue(a.op)}};
                if (a.name)
                    o["name"] = *a.name;
                return o;
            },
            [](const Wait &a) { return QJsonObject{{"seconds", a.seconds}}; },
        },
        kind);
    return QJsonObject{{key, value}};
}

std::expected<AutomationAction, QString> AutomationAction::fromObject(const QJsonObject &object)
{
    using namespace jsonfields;
    QString key;
    int found = 0;
    // Goes through all the keys instead of stopping at the first match, so that an object naming
    // two kinds is refused rather than read as one of them. Members that are not kind keys are not
    // counted: {"wait": {…}, "note": 1} still has one.
    for (const QString &candidate : kindKeys()) {
        if (object.contains(candidate)) {
            key = candidate;
            ++found;
        }
    }
    if (found != 1)
        return std::unexpected(QStringLiteral("Invalid number of keys found, expected one."));
    if (!object.value(key).isObject())
        return std::unexpected(QStringLiteral("\"%1\" is not an object").arg(key));
    const QJsonObject v = object.value(key).toObject();

    // A lambda, so that every early return below passes through withContext once at the end.
    const auto build = [&]() -> std::expected<AutomationAction, QString> {
        if (key == u"openApp")
            return mapped(requiredString(v, "bundleID"), optionalString(v, "name"),
                          [](auto bundleId, auto name) { return openApp(std::move(bundleId), std::move(name)); });
        if (key == u"openPath")
            return mapped(requiredString(v, "path"), [](auto s) { return openPath(std::move(s)); });
        if (key == u"openURL")
            return mapped(requiredString(v, "url"), [](auto s) { return openUrl(std::move(s)); });
        if (key == u"runShortcut")
            return mapped(requiredString(v, "name"), [](auto s) { return runShortcut(std::move(s)); });
        if (key == u"runShell")
            return mapped(requiredString(v, "script"), [](auto s) { return runShell(std::move(s)); });
        if (key == u"appleScript")
            return mapped(requiredString(v, "source"), [](auto s) { return appleScript(std::move(s)); });
        if (key == u"pomodoro")
            return mapped(requiredInteger(v, "minutes"), requiredInteger(v, "breakMinutes"),
                          [](qint64 minutes, qint64 breakMinutes) {
                              // Keeps stored minutes within 0 and 7 * 24 * 60 = 10080: -3 becomes
                              // 0 and 20000 becomes 10080. The pomodoro factory itself does not
                              // clamp, so values built in code keep what they were given.
                              const auto bounded = [](qint64 value) {
                                  return std::clamp<qint64>(value, 0, Pomodoro::longestMinutes);
                              };
                              return pomodoro(bounded(minutes), bounded(breakMinutes));
                          });
        if (key == u"session") {
            auto opText = requiredString(v, "op");
            if (!opText)
                return std::unexpected(opText.error());
            // The operation is checked before the name is read, so a bad "op" is reported even
            // when the name is bad too.
            const auto op = sessionOpFromRaw(*opText);
            if (!op)
                return std::unexpected(QStringLiteral("\"op\" is not start, pause or stop"));
            auto name = optionalString(v, "name");
            if (!name)
                return std::unexpected(name.error());
            return session(*op, *name);
        }
        // Only "wait" is left here, as key came from kindKeys. A new kind needs its own branch
        // above, or its object would be read as a wait.
        return mapped(requiredNumber(v, "seconds"), [](auto s) { return wait(std::move(s)); });
    };
    return withContext(build(), key);
}

std::expected<AutomationAction, QString> AutomationAction::fromJson(const QJsonValue &json)
{
    return jsonfields::fromObject(json, QStringLiteral("an action"), fromObject);
}

} // namespace vorlune
