/*
 * Builds a throwaway folder of desktop entries for each test and checks which ones are listed as
 * installed and which become the default browser, editor and terminal. SetUp runs before each test
 * body, so a test starts from the same six entries and adds a mimeapps.list only when it needs
 * one.
 */
#include "core/automations/DefaultApplications.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

void write(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
}

// Text in extra lands after the Exec line, so it must be whole lines ending in a newline;
// "Firefox" gives Exec=firefox.
QByteArray app(const QByteArray &name, const QByteArray &extra = {})
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name.toLower() + "\n" + extra;
}

class DefaultApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write(apps("firefox-esr.desktop"), app("Firefox", "MimeType=text/html;x-scheme-handler/https;\n"));
        write(apps("chromium.desktop"), app("Chromium", "MimeType=x-scheme-handler/https;\n"));
        write(apps("org.xfce.mousepad.desktop"), app("Mousepad", "MimeType=text/plain;\n"));
        write(apps("xterm.desktop"), app("XTerm", "Categories=System;TerminalEmulator;\n"));
        // This entry and the next also claim text/plain and sort before Mousepad by name, so
        // either could be picked as editor if NoDisplay or the unresolvable TryExec were ignored.
        write(apps("helper.desktop"), app("Helper", "NoDisplay=true\nMimeType=text/plain;\n"));
        write(apps("gone.desktop"), app("Gone", "TryExec=/nonexistent/gone\nMimeType=text/plain;\n"));
    }

    QString apps(const QString &file) const { return data.filePath("applications/" + file); }
    DefaultApplications resolve() const { return DefaultApplications::resolve({config.path()}, {data.filePath("applications")}); }

    QTemporaryDir config;
    QTemporaryDir data;
};

} // namespace

TEST_F(DefaultApplicationsTest, InstalledApplicationsAreTheShownOnesByName)
{
    QStringList names;
    for (const DesktopEntry &entry : DesktopEntry::installedApplications({data.filePath("applications")}))
        names << entry.name;
    EXPECT_EQ(names, (QStringList{"Chromium", "Firefox", "Mousepad", "XTerm"}));
}

TEST_F(DefaultApplicationsTest, WithoutDefaultsTheFirstApplicationForATypeIsChosen)
{
    const DefaultApplications found = resolve();
    EXPECT_EQ(found.webBrowser->id, "chromium");
    EXPECT_EQ(found.textEditor->id, "org.xfce.mousepad");
    EXPECT_EQ(found.terminal->id, "xterm");
}

TEST_F(DefaultApplicationsTest, TheUsersDefaultWinsWhenItIsInstalled)
{
    // No entry exists for missing.desktop, so the search must move on to firefox-esr. Chromium is
    // what resolve gives without this list, and its added association must not outrank the
    // default.
    write(config.filePath("mimeapps.list"),
          "[Added Associations]\nx-scheme-handler/https=chromium.desktop;\n"
          "[Default Applications]\nx-scheme-handler/https=missing.desktop;firefox-esr.desktop;\n");
    EXPECT_EQ(resolve().webBrowser->id, "firefox-esr");
}

TEST_F(DefaultApplicationsTest, NothingInstalledResolvesNothing)
{
    QTemporaryDir empty;
    EXPECT_EQ(DefaultApplications::resolve({empty.path()}, {empty.path()}), DefaultApplications{});
}
