#pragma once

#include "core/common/KeyCombination.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vorlune {
class KeyGrabber;
}

namespace vorlune::app {

class AppSettings;

// Named global shortcuts: at most one key combination per name, kept beside the
// preferences (StoredShortcuts), and handlers that run on the main thread when a
// name's combination is pressed anywhere.
class GlobalShortcuts : public QObject {
    Q_OBJECT
public:
    // Without a grabber (tests, no X11 session) nothing is listened to; storage works.
    GlobalShortcuts(AppSettings &settings, KeyGrabber *grabber, QObject *parent = nullptr);
    ~GlobalShortcuts() override;

    // Stores the default when nothing, not even a cleared combination, is stored yet.
    void makeName(const QString &name, std::optional<KeyCombination> defaultCombination);
    std::optional<KeyCombination> combination(const QString &name) const;
    // No combination clears the name: it is kept cleared, its default does not return.
    void setCombination(const QString &name, std::optional<KeyCombination> combination);
    // The first handler of a name starts listening to its stored combination.
    void onKeyDown(const QString &name, std::function<void()> handler);
    void removeHandlers(const QString &name);
    // Back to the default (the fixed names' own, none for desktop names).
    void reset(const QStringList &names);
    // Stop and resume listening; the stored combinations stay.
    void disable(const QStringList &names);
    void enable(const QStringList &names);
    bool isListening(const QString &name) const;
    // Why the name's combination could not be taken (another program holds it);
    // nothing while it is listened to, cleared or not tried.
    std::optional<QString> unavailableReason(const QString &name) const;
    // "Alt+Space (unavailable)" for a refused combination, else its description.
    QString shownDescription(const QString &name) const;
    // The fixed names, then every other name with a handler (the desktops'), sorted:
    // the names a new combination must not share.
    QStringList knownNames() const;

signals:
    // A combination was refused, or a refused one was changed or taken after all.
    void availabilityChanged();

public:

    // "Alt+Space", "Shift+Super+W".
    static QString description(const KeyCombination &combination);

private:
    void settingChanged(const QString &key);
    void listen(const QString &name);
    void unlisten(const QString &name);
    void pressed(KeyCombination combination);

    AppSettings &m_settings;
    KeyGrabber *m_grabber;
    QHash<QString, QList<std::function<void()>>> m_handlers;
    QSet<QString> m_disabled;
    // The combination each listening name is grabbed with.
    QHash<QString, KeyCombination> m_grabbed;
    // The reason each refused name's combination could not be grabbed.
    QHash<QString, QString> m_unavailable;
};

} // namespace vorlune::app
