#pragma once

#include "Vorlune/state/AppSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace vorlune::app::test {

// What `settings` holds in its file at `path` once it has written it out; empty
// when there is no file.
inline QJsonObject storedPreferences(AppSettings &settings, const QString &path)
{
    settings.sync();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace vorlune::app::test
