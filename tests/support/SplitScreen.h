#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>

namespace vorlune::test {

// Splits the test desktop's one screen into two monitors side by side, as a user
// does with `xrandr --setmonitor`: "left" keeps the screen's output (and so its
// identity) and is primary, "right" has none. The screen is whole again, with
// its primary output as it was, when the split goes. The X server does not tell its clients of new monitors until the
// next screen change: each step ends with one, as plugging in a monitor makes.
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

private:
    bool tellClients() const;

    QByteArray m_output;
    QSize m_size;
    bool m_wasPrimary = false;
    bool m_split = false;
};

} // namespace vorlune::test
