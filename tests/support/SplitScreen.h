#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRect>
#include <QSize>

namespace vorlune::test {

// Splits the test desktop's one screen into two monitors side by side, as a user
// does with `xrandr --setmonitor`: "left" keeps the screen's output (and so its
// identity) and is primary, "right" has none. The screen is whole again, with
// its primary output as it was, when the split goes. Window managers do not read
// new monitors until the next screen change: making the split, putting the right
// monitor back and ending the split each end with one, as plugging in a monitor
// makes.
//
// openbox and icewm follow the monitors as they change; the others read them
// when they start, and fluxbox, after a screen change, places windows shown on
// every desktop at the screen's left edge until it restarts. Such a window
// manager is restarted when asked to read the split and when the split goes, so
// the tests after this one find the desktop as it was.
class SplitScreen {
public:
    SplitScreen();
    ~SplitScreen();
    SplitScreen(const SplitScreen &) = delete;
    SplitScreen &operator=(const SplitScreen &) = delete;

    bool isSplit() const { return m_split; }
    QRect left() const { return QRect(0, 0, m_size.width() / 2, m_size.height()); }
    QRect right() const { return QRect(m_size.width() / 2, 0, m_size.width() - m_size.width() / 2, m_size.height()); }
    // Takes the right monitor away with `xrandr --delmonitor` and nothing more: the
    // server tells only the clients that watch the root window's size, and the
    // window managers that read monitors at a screen change go on seeing it.
    bool removeRight();
    // Puts the right monitor back, as plugging it in again does.
    bool addRight();
    // Makes the window manager see the monitors as they are now, as a login with
    // them plugged in does.
    ::testing::AssertionResult letWindowManagerRead() const;

private:
    bool tellClients() const;

    QByteArray m_output;
    QSize m_size;
    bool m_wasPrimary = false;
    bool m_split = false;
};

} // namespace vorlune::test
