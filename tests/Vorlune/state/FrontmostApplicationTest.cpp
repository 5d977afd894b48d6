#include "Vorlune/state/FrontmostApplication.h"
#include "platform/fake/FakeWindowServer.h"

#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;
using fake::FakeWindow;
using fake::FakeWindowServer;

namespace {
constexpr qint64 ownPid = 99;
}

TEST(FrontmostApplicationTest, TheOwnerOfTheFrontmostOrdinaryShownWindow)
{
    auto server = FakeWindowServer::withDesktops(2);
    EXPECT_EQ(frontmostApplication(*server, ownPid), std::nullopt);

    server->apps.insert(10, RunningAppInfo{QStringLiteral("org.example.Editor"), QStringLiteral("Editor")});
    server->addWindow(FakeWindow::on({1}, 10, QStringLiteral("editor")));
    server->addWindow(FakeWindow::on({1}, 20, QStringLiteral("xterm")));
    FakeWindow panel = FakeWindow::on({1}, 30, QStringLiteral("tint2"));
    panel.layer = 20;
    server->addWindow(panel);
    FakeWindow hidden = FakeWindow::on({2}, 10, QStringLiteral("editor"));
    hidden.onScreen = false;
    server->addWindow(hidden);

    // Front to back: the hidden window and the panel do not count; pid 20 is unknown
    // to the system, so its window's owner name stands in.
    EXPECT_EQ(frontmostApplication(*server, ownPid), (FrontmostApp{std::nullopt, QStringLiteral("xterm")}));
    server->windows.removeAt(1);
    server->windows.removeAt(1);
    EXPECT_EQ(frontmostApplication(*server, ownPid),
              (FrontmostApp{QStringLiteral("org.example.Editor"), QStringLiteral("Editor")}));

    server->failure = FakeWindowServer::Failure::nothingAnswered;
    EXPECT_EQ(frontmostApplication(*server, ownPid), std::nullopt);
}

TEST(FrontmostApplicationTest, VorlunesOwnWindowsAreNeverTheFrontmostApplication)
{
    auto server = FakeWindowServer::withDesktops(2);
    // The switching helper holds the focus on an empty desktop.
    server->addWindow(FakeWindow::on({1}, ownPid, QStringLiteral("vorlune")));
    EXPECT_EQ(frontmostApplication(*server, ownPid), std::nullopt);
    server->addWindow(FakeWindow::on({1}, 20, QStringLiteral("xterm")));
    EXPECT_EQ(frontmostApplication(*server, ownPid), (FrontmostApp{std::nullopt, QStringLiteral("xterm")}));
}

// The focused window answers alone while it is another program's ordinary window
// shown now; otherwise the window list is read as before.
TEST(FrontmostApplicationTest, TheFocusedWindowNamesTheApplicationWithoutReadingTheWindowList)
{
    struct Case {
        const char *what;
        qint64 pid;
        qint64 layer;
        bool onScreen;
        bool focused;
        std::optional<QString> expected;
        int listReads;
    };
    const Case cases[] = {
        {"another program's window", 20, 0, true, true, QStringLiteral("editor"), 0},
        {"no window has the focus", 20, 0, true, false, QStringLiteral("xterm"), 1},
        {"Vorlune's own window", ownPid, 0, true, true, QStringLiteral("xterm"), 1},
        {"a panel", 20, 20, true, true, QStringLiteral("xterm"), 1},
        {"a window no longer shown", 20, 0, false, true, QStringLiteral("xterm"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto server = FakeWindowServer::withDesktops(2);
        FakeWindow focused = FakeWindow::on({1}, c.pid, QStringLiteral("editor"));
        focused.layer = c.layer;
        focused.onScreen = c.onScreen;
        const quint32 number = server->addWindow(focused);
        // Raised above the focused window, as a window the user has not clicked yet can be.
        server->addWindow(FakeWindow::on({1}, 30, QStringLiteral("xterm")));
        if (c.focused)
            server->focused = number;
        const auto app = frontmostApplication(*server, ownPid);
        EXPECT_EQ(app ? app->name : std::nullopt, c.expected);
        EXPECT_EQ(server->windowListReads, c.listReads);
    }
}
