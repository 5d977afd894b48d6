#pragma once

#include "core/automations/Automation.h"
#include "core/automations/AutomationStoreError.h"
#include "core/common/Clock.h"
#include "core/common/StoredFile.h"

#include <QDateTime>
#include <expected>
#include <functional>

namespace vorlune {

// The single owner of "automations.json". Used on the main thread only. It
// reads the file once, when built, and writes it whole and atomically after
// every change; a file it cannot use is protected (see load()).
class AutomationStore {
public:
    // $XDG_DATA_HOME/Vorlune/automations.json.
    static QString defaultPath();

    // clock: the clock that stamps a damaged file's new name.
    explicit AutomationStore(QString path, std::shared_ptr<Clock> clock = Clock::system());

    const QString &path() const { return m_path; }
    const AutomationFile &file() const { return m_file; }
    const std::optional<AutomationStoreError> &loadError() const { return m_loadError; }
    const std::optional<QString> &recoveredFromCorruptFile() const { return m_recoveredFromCorruptFile; }
    // Either of the two above, as the user is told of it.
    const std::optional<storedfile::Problem> &startupProblem() const { return m_problem; }

    const QList<Automation> &all() const { return m_file.automations; }
    QList<Automation> automationsForSpaceKey(const QString &spaceKey) const;
    // Enabled ones only, in stored order.
    QList<Automation> automationsForSpaceKey(const QString &spaceKey, AutomationTrigger trigger) const;

    // Each mutation changes the list in memory first, then saves; a failed save keeps the change.
    std::expected<void, AutomationStoreError> upsert(const Automation &automation);
    std::expected<void, AutomationStoreError> remove(const QString &id);
    std::expected<void, AutomationStoreError> removeAll(const QString &spaceKey);
    // Gives every automation of `fromKey` to `toKey`, each keeping its place.
    std::expected<void, AutomationStoreError> moveAll(const QString &fromKey, const QString &toKey);
    std::expected<void, AutomationStoreError> save();

    // Called after every write with the file's path: `reason` is empty when it was written.
    std::function<void(const QString &path, const QString &reason)> onWritten;

private:
    void load();

    QString m_path;
    std::shared_ptr<Clock> m_clock;
    AutomationFile m_file;
    std::optional<AutomationStoreError> m_loadError;
    std::optional<QString> m_recoveredFromCorruptFile;
    std::optional<storedfile::Problem> m_problem;
};

} // namespace vorlune
