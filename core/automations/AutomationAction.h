#pragma once

#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>
#include <variant>

namespace vorlune {

// One step of an automation. The runner performs `wait` itself; the executor
// carries out the other eight kinds.
struct AutomationAction {
    enum class SessionOp { start, pause, stop };

    struct OpenApp {
        QString bundleId; // a desktop-entry id on Linux
        std::optional<QString> name;
        bool operator==(const OpenApp &) const = default;
    };
    struct OpenPath {
        QString path; // may begin with "~"
        bool operator==(const OpenPath &) const = default;
    };
    struct OpenUrl {
        QString url;
        bool operator==(const OpenUrl &) const = default;
    };
    struct RunShortcut {
        QString name;
        bool operator==(const RunShortcut &) const = default;
    };
    struct RunShell {
        QString script;
        bool operator==(const RunShell &) const = default;
    };
    struct AppleScript {
        QString source;
        bool operator==(const AppleScript &) const = default;
    };
    struct Pomodoro {
        // Stored values are read into 0 ... a week.
        static constexpr qint64 longestMinutes = 7 * 24 * 60;
        qint64 minutes = 25;
        qint64 breakMinutes = 5;
        bool operator==(const Pomodoro &) const = default;
    };
    struct Session {
        SessionOp op = SessionOp::start;
        std::optional<QString> name;
        bool operator==(const Session &) const = default;
    };
    struct Wait {
        double seconds = 0;
        bool operator==(const Wait &) const = default;
    };

    using Kind = std::variant<OpenApp, OpenPath, OpenUrl, RunShortcut, RunShell, AppleScript, Pomodoro, Session, Wait>;
    Kind kind;

    static AutomationAction openApp(QString bundleId, std::optional<QString> name = std::nullopt)
    {
        return {OpenApp{std::move(bundleId), std::move(name)}};
    }
    static AutomationAction openPath(QString path) { return {OpenPath{std::move(path)}}; }
    static AutomationAction openUrl(QString url) { return {OpenUrl{std::move(url)}}; }
    static AutomationAction runShortcut(QString name) { return {RunShortcut{std::move(name)}}; }
    static AutomationAction runShell(QString script) { return {RunShell{std::move(script)}}; }
    static AutomationAction appleScript(QString source) { return {AppleScript{std::move(source)}}; }
    static AutomationAction pomodoro(qint64 minutes, qint64 breakMinutes) { return {Pomodoro{minutes, breakMinutes}}; }
    static AutomationAction session(SessionOp op, std::optional<QString> name = std::nullopt)
    {
        return {Session{op, std::move(name)}};
    }
    static AutomationAction wait(double seconds) { return {Wait{seconds}}; }

    // The one-line text that names the action in the editor and in run reports.
    QString summary() const;
    bool isScript() const;

    bool operator==(const AutomationAction &) const = default;

    // An object with exactly one member, named after the kind.
    QJsonObject toJson() const;
    static std::expected<AutomationAction, QString> fromJson(const QJsonValue &json);
    // The same for a value already known to be an object.
    static std::expected<AutomationAction, QString> fromObject(const QJsonObject &object);
};

QString rawValue(AutomationAction::SessionOp op);
std::optional<AutomationAction::SessionOp> sessionOpFromRaw(const QString &raw);

} // namespace vorlune
