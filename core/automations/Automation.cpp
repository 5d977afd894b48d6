/*
 * Converts automations, and the file content that holds them, to JSON and back. Reading is all or
 * nothing: fileFromObject takes the version, then passes each array element to
 * Automation::fromJson, and the first error ends the whole read with a text instead of a partial
 * result. Both public fromJson functions hand jsonfields::fromObject a phrase for the value and
 * the local function that reads its members.
 */
#include "core/automations/Automation.h"

#include "core/automations/JsonFields.h"

#include <QJsonArray>

namespace vorlune {

QJsonObject Automation::toJson() const
{
    QJsonArray actionArray;
    for (const AutomationAction &action : actions)
        actionArray.append(action.toJson());
    return QJsonObject{{"actions", actionArray}, {"icon", icon},           {"id", id},
                       {"isEnabled", isEnabled}, {"name", name},           {"spaceKey", spaceKey},
                       {"trigger", rawValue(trigger)}};
}

namespace {

// Reads the id before anything else, because every later error text quotes it; an error in the id
// itself is returned without that prefix.
std::expected<Automation, QString> automationFromObject(const QJsonObject &o)
{
    using namespace jsonfields;
    Automation automation;
    auto id = requiredString(o, "id");
    if (!id)
        return std::unexpected(id.error());
    automation.id = *id;
    // Captures by reference, so it sees the id assigned above. For id "A1" without actions the
    // text is: automation "A1": missing "actions". Both arguments go into one arg call, so a "%2"
    // inside an id is not replaced.
    const auto fail = [&](const QString &why) {
        return std::unexpected(QStringLiteral("automation \"%1\": %2").arg(automation.id, why));
    };
    // The pointers lead into the local automation, and the list order decides which of several bad
    // members is reported.
    for (const auto &[key, field] : {std::pair{"spaceKey", &automation.spaceKey},
                                     std::pair{"name", &automation.name}, std::pair{"icon", &automation.icon}}) {
        auto text = requiredString(o, key);
        if (!text)
            return fail(text.error());
        *field = *text;
    }
    auto triggerText = requiredString(o, "trigger");
    if (!triggerText)
        return fail(triggerText.error());
    const auto trigger = automationTriggerFromRaw(*triggerText);
    if (!trigger)
        return fail(QStringLiteral("\"trigger\" is not onEnter, onExit or onClick"));
    automation.trigger = *trigger;
    auto enabled = requiredBool(o, "isEnabled");
    if (!enabled)
        return fail(enabled.error());
    automation.isEnabled = *enabled;
    if (!o.contains("actions"))
        return fail(QStringLiteral("missing \"actions\""));
    if (!o.value("actions").isArray())
        return fail(QStringLiteral("\"actions\" is not an array"));
    for (const QJsonValue &value : o.value("actions").toArray()) {
        auto action = AutomationAction::fromJson(value);
        if (!action)
            return fail(action.error());
        automation.actions.append(*action);
    }
    return automation;
}

} // namespace

QJsonObject AutomationFile::toJson() const
{
    QJsonArray list;
    for (const Automation &automation : automations)
        list.append(automation.toJson());
    return QJsonObject{{"automations", list}, {"schemaVersion", schemaVersion}};
}

namespace {

std::expected<AutomationFile, QString> fileFromObject(const QJsonObject &o)
{
    AutomationFile file;
    auto version = jsonfields::requiredInteger(o, "schemaVersion");
    if (!version)
        return std::unexpected(version.error());
    file.schemaVersion = *version;
    // A missing member also fails isArray, so contains only picks the wording. An empty array is
    // valid and gives a file with no automations.
    if (!o.value("automations").isArray())
        return std::unexpected(o.contains("automations") ? QStringLiteral("\"automations\" is not an array")
                                                         : QStringLiteral("missing \"automations\""));
    for (const QJsonValue &value : o.value("automations").toArray()) {
        auto automation = Automation::fromJson(value);
        if (!automation)
            return std::unexpected(automation.error());
        file.automations.append(*automation);
    }
    return file;
}

} // namespace

std::expected<Automation, QString> Automation::fromJson(const QJsonValue &json)
{
    return jsonfields::fromObject(json, QStringLiteral("an automation"), automationFromObject);
}

std::expected<AutomationFile, QString> AutomationFile::fromJson(const QJsonValue &json)
{
    return jsonfields::fromObject(json, QStringLiteral("the top level"), fileFromObject);
}

} // namespace vorlune
