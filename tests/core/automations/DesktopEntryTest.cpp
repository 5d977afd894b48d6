/*
 * Checks how desktop entries are read from disk, looked up by id across folders, and turned into
 * an argument list. The command line test fills an entry in memory, while the other two write real
 * files into temporary folders and parse them back.
 */
#include "core/automations/DesktopEntry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;

TEST(DesktopEntryTest, ExecIsSplitWithoutAShellAndFieldCodesExpandForNoFiles)
{
    DesktopEntry entry;
    entry.type = "Application";
    entry.name = "Text Editor";
    entry.icon = "editor";
    entry.filePath = "/usr/share/applications/editor.desktop";
    // Splitting comes with unquoting: %U leaves no argument behind, %i becomes two, and %c stays
    // inside its argument even though the name holds a space. An empty pair of quotes still counts
    // as an argument, and a semicolon is an ordinary character, so "editor;" stays one word.
    const std::vector<std::pair<QString, QStringList>> cases{
        {"editor %U", {"editor"}},
        {"editor --new-window %f", {"editor", "--new-window"}},
        {"editor %i", {"editor", "--icon", "editor"}},
        {"editor --name=%c", {"editor", "--name=Text Editor"}},
        {"editor %k", {"editor", "/usr/share/applications/editor.desktop"}},
        {"editor 100%%", {"editor", "100%"}},
        {R"("/opt/My Editor/bin/editor" --title "a \"quoted\" word")", {"/opt/My Editor/bin/editor", "--title", R"(a "quoted" word)"}},
        {R"(sh -c "echo \$HOME; rm -rf x" "")", {"sh", "-c", "echo $HOME; rm -rf x", ""}},
        {"editor; rm -rf ~", {"editor;", "rm", "-rf", "~"}},
    };
    for (const auto &[exec, expected] : cases) {
        SCOPED_TRACE(exec.toStdString());
        entry.exec = exec;
        EXPECT_EQ(entry.commandLine(), expected);
    }
    // A lone percent, an unknown field code, an unclosed quote and an empty string must each give
    // no command at all, not a partial one.
    for (const QString exec : {"editor %", "editor %z", "\"editor", ""}) {
        SCOPED_TRACE(exec.toStdString());
        entry.exec = exec;
        EXPECT_FALSE(entry.commandLine());
    }
}

TEST(DesktopEntryTest, FindsEntriesByIdInTheFirstFolderThatHasThem)
{
    QTemporaryDir first;
    QTemporaryDir second;
    // The file closes when the lambda returns, which flushes the body to disk before find reads
    // it.
    const auto write = [](const QString &path, const QByteArray &body) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
    };
    write(first.filePath("app.desktop"), "[Desktop Entry]\nType=Application\nName=First\nExec=first\n");
    write(second.filePath("app.desktop"), "[Desktop Entry]\nType=Application\nName=Second\nExec=second\n");
    // On disk the value is other\sword, whose \s escape reads as a space. The German name and the
    // action's Exec must not replace the main values.
    write(second.filePath("other.desktop"),
          "# comment\n[Desktop Entry]\nType=Application\nName=Other\nName[de]=Andere\nExec=other\\sword\n"
          "[Desktop Action new]\nExec=not-this\n");

    const QStringList folders{first.path(), second.path()};
    EXPECT_EQ(DesktopEntry::find("app", folders)->name, "First");
    EXPECT_EQ(DesktopEntry::find("app.desktop", folders)->name, "First");
    const auto other = DesktopEntry::find("other", folders);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->exec, "other word");
    EXPECT_EQ(other->name, "Other");
    EXPECT_TRUE(other->isInstalled());
    EXPECT_FALSE(DesktopEntry::find("missing", folders));
    EXPECT_FALSE(DesktopEntry::find("../app", folders));
}

TEST(DesktopEntryTest, EveryKeyOfTheMainGroupFillsItsMemberAndOtherGroupsAreIgnored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("editor.desktop");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %U\nTryExec=editor\nIcon=ed\n"
               "Path=/tmp\nStartupWMClass=Ed\nTerminal=true\nHidden=false\nNoDisplay=true\n"
               "MimeType=text/plain;text/x-c;\nCategories=Utility;\nX-Unknown=1\n"
               "[Desktop Action new]\nName=New Window\nExec=editor --new\n");
    // Buffered text has to reach the disk before read opens the same path.
    file.close();
    const auto entry = DesktopEntry::read(path, "editor.desktop");
    ASSERT_TRUE(entry);
    DesktopEntry expected;
    // The id is kept exactly as passed to read, suffix included.
    expected.id = "editor.desktop";
    expected.filePath = path;
    expected.type = "Application";
    expected.name = "Editor";
    expected.exec = "editor %U";
    expected.tryExec = "editor";
    expected.icon = "ed";
    expected.workingDirectory = "/tmp";
    expected.startupWmClass = "Ed";
    expected.terminal = true;
    expected.noDisplay = true;
    // The semicolon that ends the list adds no empty third item.
    expected.mimeTypes = {"text/plain", "text/x-c"};
    expected.categories = {"Utility"};
    // Comparing whole entries also catches a value stored in the wrong member, or "New Window"
    // leaking in from the action group.
    EXPECT_EQ(*entry, expected);
}
