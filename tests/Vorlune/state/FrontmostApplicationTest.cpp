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
