#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <optional>

typedef struct _XDisplay Display;

namespace vorlune::test {

// A connection of the test's own to the test desktop's X server, to check the
// window manager's state as another program sees it.
class LiveDesktop {
public:
    LiveDesktop();
    ~LiveDesktop();
    LiveDesktop(const LiveDesktop &) = delete;
    LiveDesktop &operator=(const LiveDesktop &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    Display *display() const { return m_display; }

    std::optional<quint32> rootCardinal(const char *property) const;
    // Waits up to fifteen seconds for the window manager to publish the value.
    bool waitForCardinal(const char *property, quint32 value) const;
    // Restarts the window manager and waits until it has written its features
    // again: a restarted one may reuse its old window ids.
    ::testing::AssertionResult restartWindowManager() const;
    // Restarts or replaces the window manager in its own way and waits until the new
    // one is ready, as long as it takes on a busy machine: it names a check window
    // that names itself, holds the manager selection where the one that went held it,
    // and holds each of `windows` in a frame of its own (a frame of the one that went
    // is gone by then).
    ::testing::AssertionResult restartWindowManagerAndWait(const QList<unsigned long> &windows) const;

private:
    Display *m_display = nullptr;
};

// The type of a window's property (an Atom), None (0) when the window has none.
unsigned long propertyType(Display *display, unsigned long window, unsigned long property);
// The first 64 items of a window's 32-bit property of `type` (an Atom); empty when
// the window has none of that type.
QList<long> propertyItems(Display *display, unsigned long window, const char *property, unsigned long type);

// Runs a desktop tool to its end and gives its exit code (-1 when it did not run).
int run(const QStringList &command);

// The test desktop's window manager (VORLUNE_TEST_WM; openbox when unset).
QString windowManagerName();
// Restarts the test desktop's window manager in its own way (VORLUNE_TEST_WM_RESTART)
// and gives the command's exit code.
int restartWindowManager();

// Gives the window manager `count` desktops and shows the one at `current`; fails
// when `desktop` has no connection.
testing::AssertionResult showDesktops(const LiveDesktop &desktop, int count, int current);

} // namespace vorlune::test
