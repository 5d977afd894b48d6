#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRect>
#include <QSize>

namespace vorlune::test {

// Splits the test desktop's one screen into two monitors side by side, as a user
// does with `xrandr --setmonitor`: "left" keeps the screen's output (and so its
// identity) and is primary, "right" has none. The screen is whole again, with
// its primary output as it was, when the split goes. The X server does not tell
// its clients of new monitors until the next screen change: each step ends with
// one, as plugging in a monitor makes.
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
    // Takes the right monitor away, as unplugging it does.
    bool removeRight();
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
