#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace vorlune::app {

class AppState;

// How many windows each desktop holds, as the Board needs it to offer deleting the
// empty ones. Read from the window manager once per turn of the event loop, however
// many desktops ask; a list that cannot be read leaves every count unknown.
class DesktopWindowCounts : public QObject {
    Q_OBJECT
public:
    explicit DesktopWindowCounts(AppState &state, QObject *parent = nullptr);

    // The windows on the desktop whose own Space key this is; none when unknown.
    std::optional<int> countFor(const QString &spaceKey);

private:
    void read();

    AppState &m_state;
    bool m_fresh = false;
    std::optional<QHash<QString, int>> m_counts;
};

} // namespace vorlune::app
