#pragma once

#include "core/automations/AutomationAction.h"
#include "core/automations/AutomationTrigger.h"

#include <QList>

namespace vorlune {

// One automation of one desktop: when it runs and its actions, in order.
struct Automation {
    QString id;       // unique within the file; new ones get an upper-case UUID
    QString spaceKey; // the desktop key it belongs to (a link key for a linked pair)
    QString name;
    QString icon;     // a symbol name shown with it
    AutomationTrigger trigger = AutomationTrigger::onClick;
    bool isEnabled = true;
    QList<AutomationAction> actions;

    bool operator==(const Automation &) const = default;

    QJsonObject toJson() const;
    static std::expected<Automation, QString> fromJson(const QJsonValue &json);
};

// The content of "automations.json".
struct AutomationFile {
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    QList<Automation> automations;

    bool operator==(const AutomationFile &) const = default;

    QJsonObject toJson() const;
    static std::expected<AutomationFile, QString> fromJson(const QJsonValue &json);
};

} // namespace vorlune
