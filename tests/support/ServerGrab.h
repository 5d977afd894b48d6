#pragma once

#include <QByteArray>

typedef struct _XDisplay Display;

namespace vorlune::test {

// Holds an X server for every other client, as a client that grabs it does: each
// request of theirs waits until it lets go.
class ServerGrab {
public:
    // Grabs the server of `display`, or of $DISPLAY without one.
    explicit ServerGrab(const QByteArray &display = {});
    ~ServerGrab();
    ServerGrab(const ServerGrab &) = delete;
    ServerGrab &operator=(const ServerGrab &) = delete;

    bool holds() const { return m_display; }
    // Renames the desktops, which every pager reads at once: over the grab, its
    // reading waits.
    void renameDesktops(const QByteArray &names) const;

private:
    Display *m_display;
};

// Whether the main thread of process `pid` waits on one thing (a reply, a lock)
// rather than on its event loop, which watches many.
bool mainThreadWaits(qint64 pid);

} // namespace vorlune::test
