/*
 * Checks which application name an ApplicationLookup gives a window, from its class, its instance
 * or the name of its process. The fixture points the XDG variables at two empty folders, one for
 * the user and one for the system, and a test writes desktop entries there before it makes the
 * lookup. That order means the lookup finds the entries whether it reads them when made or when
 * first asked.
 */
#include "Vorlune/board/ApplicationLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorlune::app {
namespace {

// Desktop entries in a data folder of their own, found the way the program finds them:
// through XDG_DATA_HOME and XDG_DATA_DIRS.
class ApplicationLookupTest : public ::testing::Test {
protected:
    // The old values are saved before the folders are checked, so TearDown has them to put back
    // even if SetUp stops at the assertion.
    void SetUp() override
    {
        for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"})
            saved.append({name, qgetenv(name)});
        ASSERT_TRUE(home.isValid() && system.isValid());
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_DIRS", system.path().toUtf8());
    }

    void TearDown() override
    {
        for (const auto &[name, value] : saved) {
            // qgetenv gives a null array for a variable that was not set and an empty one for a
            // variable set to nothing; the two are restored differently, as programs may tell them
            // apart.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    static void entry(const QTemporaryDir &folder, const QString &file, const QString &lines)
    {
        const QString path = folder.filePath(QStringLiteral("applications/") + file);
        // Makes the folder of the entry as well, since a name such as "kde/viewer.desktop" lies
        // one level further down.
        QFileInfo(path).dir().mkpath(QStringLiteral("."));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(("[Desktop Entry]\nType=Application\nExec=true\n" + lines).toUtf8());
    }

    static std::optional<WindowApplication> window(const QString &instance, const QString &className)
    {
        return WindowApplication{instance, className, {}};
    }

    QTemporaryDir home;
    QTemporaryDir system;
    QList<std::pair<const char *, QByteArray>> saved;
};

TEST_F(ApplicationLookupTest, AWindowIsNamedByTheEntryOfItsClassOrTheEntryThatClaimsItsClass)
{
    entry(system, QStringLiteral("foo.desktop"), QStringLiteral("Name=Foo Studio\nStartupWMClass=Foo-bar\n"));
    entry(system, QStringLiteral("mail.desktop"), QStringLiteral("Name=Mail\n"));
    entry(system, QStringLiteral("kde/viewer.desktop"), QStringLiteral("Name=Viewer\nStartupWMClass=pictures\n"));
    entry(system, QStringLiteral("gone.desktop"), QStringLiteral("Name=Gone\nHidden=true\nStartupWMClass=Ghost\n"));
    ApplicationLookup lookup;

    // A case gives a window, a process name and the expected application name. "FOO-BAR" still
    // finds the entry that claims "Foo-bar", so case does not matter, and with no window at all
    // the process name "mail" leads to mail.desktop.
    const struct {
        std::optional<WindowApplication> window;
        QString process;
        QString name;
    } cases[] = {
        {window(QStringLiteral("foo-bar"), QStringLiteral("Foo-bar")), QStringLiteral("foo"), QStringLiteral("Foo Studio")},
        {window(QStringLiteral("x"), QStringLiteral("FOO-BAR")), QString(), QStringLiteral("Foo Studio")},
        // The instance half of WM_CLASS, and an entry in a subfolder.
        {window(QStringLiteral("pictures"), QStringLiteral("Pics")), QString(), QStringLiteral("Viewer")},
        // Named after the class: its own entry, whatever the others claim.
        {window(QStringLiteral("mail"), QStringLiteral("Mail")), QString(), QStringLiteral("Mail")},
        // A hidden entry claims nothing; then the class names the application.
        {window(QStringLiteral("ghost"), QStringLiteral("Ghost")), QString(), QStringLiteral("Ghost")},
        {std::nullopt, QStringLiteral("mail"), QStringLiteral("Mail")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.window ? c.window->className : c.process).toStdString());
        EXPECT_EQ(lookup.application(c.window, c.process).name, c.name);
    }
}

TEST_F(ApplicationLookupTest, TheUsersOwnEntryClaimsAClassBeforeTheSystems)
{
    // Three entries claim the same class. The user's foo.desktop must win both over the system
    // file of the same name and over other.desktop, which has a name of its own.
    entry(system, QStringLiteral("foo.desktop"), QStringLiteral("Name=Foo\nStartupWMClass=Foo-bar\n"));
    entry(home, QStringLiteral("foo.desktop"), QStringLiteral("Name=My Foo\nStartupWMClass=Foo-bar\n"));
    entry(system, QStringLiteral("other.desktop"), QStringLiteral("Name=Other\nStartupWMClass=Foo-bar\n"));
    ApplicationLookup lookup;
    EXPECT_EQ(lookup.application(window(QStringLiteral("x"), QStringLiteral("Foo-bar")), QString()).name,
              QStringLiteral("My Foo"));
}

} // namespace
} // namespace vorlune::app
