/*
 * Checks how a window, or a bare process name, is turned into an application name and an icon. The
 * fixture points the XDG variables at two temporary folders, and the tests that need desktop
 * entries write them there before constructing the lookup they then ask through application(). A
 * themed icon is null on the first request and present after waitForIcons(), so that test asks
 * twice. The static icon helpers are called directly, with files placed in the same temporary
 * folder.
 */
#include "Vorlune/state/ApplicationLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vorlune::app {
namespace {

// Desktop entries in a data folder of their own, found the way the program finds them:
// through XDG_DATA_HOME and XDG_DATA_DIRS.
class ApplicationLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the assertion below can leave SetUp, because TearDown runs even after a
        // fatal failure there and restores whatever the list holds.
        for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS"})
            saved.append({name, qgetenv(name)});
        ASSERT_TRUE(home.isValid() && system.isValid());
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_DIRS", system.path().toUtf8());
    }

    void TearDown() override
    {
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. Testing isNull rather than isEmpty keeps that difference when
        // the environment is put back.
        for (const auto &[name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // Writes a minimal valid entry and appends the given lines, each of which must bring its own
    // newline. The file is flushed and closed when the function returns, so a lookup constructed
    // afterwards finds it complete.
    static void entry(const QTemporaryDir &folder, const QString &file, const QString &lines)
    {
        const QString path = folder.filePath(QStringLiteral("applications/") + file);
        // The parent is taken from the full path, so a name such as "kde/viewer.desktop" gets its
        // subfolder too.
        QFileInfo(path).dir().mkpath(QStringLiteral("."));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(("[Desktop Entry]\nType=Application\nExec=true\n" + lines).toUtf8());
    }

    // Leaves the window's own picture empty, so only the names and the desktop entries can decide
    // the result.
    static std::optional<WindowApplication> window(const QString &instance, const QString &className)
    {
        return WindowApplication{instance, className, {}};
    }

    QTemporaryDir home;
    QTemporaryDir system;
    // The names are string literals, so the stored pointers stay valid until TearDown.
    QList<std::pair<const char *, QByteArray>> saved;
};

TEST_F(ApplicationLookupTest, AWindowIsNamedByTheEntryOfItsClassOrTheEntryThatClaimsItsClass)
{
    entry(system, QStringLiteral("foo.desktop"), QStringLiteral("Name=Foo Studio\nStartupWMClass=Foo-bar\n"));
    entry(system, QStringLiteral("mail.desktop"), QStringLiteral("Name=Mail\n"));
    entry(system, QStringLiteral("kde/viewer.desktop"), QStringLiteral("Name=Viewer\nStartupWMClass=pictures\n"));
    entry(system, QStringLiteral("gone.desktop"), QStringLiteral("Name=Gone\nHidden=true\nStartupWMClass=Ghost\n"));
    ApplicationLookup lookup;

    // Rows run from matches with an entry down to the fallbacks. "FOO-BAR" finding the entry that
    // claims "Foo-bar" shows that case is ignored, and " XLogo " coming back as "XLogo" shows that
    // a name taken from the class is trimmed.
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
        // A blank class or process names nothing: the next one does, else none does.
        {window(QString(), QStringLiteral("  ")), QStringLiteral("xclock"), QStringLiteral("xclock")},
        {window(QStringLiteral(" "), QStringLiteral(" XLogo ")), QString(), QStringLiteral("XLogo")},
        {window(QString(), QString()), QString(), ApplicationLookup::unnamedWindow},
        {window(QStringLiteral(" "), QStringLiteral(" \t")), QStringLiteral("  "), ApplicationLookup::unnamedWindow},
        {std::nullopt, QString(), ApplicationLookup::unnamedWindow},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.window ? c.window->className : c.process).toStdString());
        EXPECT_EQ(lookup.application(c.window, c.process).name, c.name);
    }
}

TEST_F(ApplicationLookupTest, TheUsersOwnEntryClaimsAClassBeforeTheSystems)
{
    // Two entries share a file name across the folders and a third claims the same class under
    // another name, so the home entry has to win against both.
    entry(system, QStringLiteral("foo.desktop"), QStringLiteral("Name=Foo\nStartupWMClass=Foo-bar\n"));
    entry(home, QStringLiteral("foo.desktop"), QStringLiteral("Name=My Foo\nStartupWMClass=Foo-bar\n"));
    entry(system, QStringLiteral("other.desktop"), QStringLiteral("Name=Other\nStartupWMClass=Foo-bar\n"));
    ApplicationLookup lookup;
    EXPECT_EQ(lookup.application(window(QStringLiteral("x"), QStringLiteral("Foo-bar")), QString()).name,
              QStringLiteral("My Foo"));
}

TEST_F(ApplicationLookupTest, IconsAreReadAsideAndTheLetterStandsInUntilThen)
{
    // A theme of its own, in the home data folder.
    const QString themes = home.filePath(QStringLiteral("icons"));
    ASSERT_TRUE(QDir().mkpath(themes + QStringLiteral("/hicolor/48x48/apps")));
    ASSERT_TRUE(QDir().mkpath(themes + QStringLiteral("/hicolor/128x128/apps")));
    QImage small(48, 48, QImage::Format_ARGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(themes + QStringLiteral("/hicolor/48x48/apps/paint.png")));
    QImage large(128, 128, QImage::Format_ARGB32);
    large.fill(Qt::blue);
    ASSERT_TRUE(large.save(themes + QStringLiteral("/hicolor/128x128/apps/paint.png")));
    entry(system, QStringLiteral("paint.desktop"), QStringLiteral("Name=Paint\nIcon=paint\n"));

    // The search paths are global to the process. They are replaced only around the constructor
    // and restored before any assertion, so a failure further down cannot leak them into other
    // tests.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({themes});
    ApplicationLookup lookup;
    QIcon::setThemeSearchPaths(searchPaths);
    int read = 0;
    lookup.onIconRead = [&] { ++read; };
    const auto paint = window(QStringLiteral("paint"), QStringLiteral("Paint"));
    // The first request returns without the picture; waiting then makes the rest independent of
    // timing, and the callback must have run exactly once.
    EXPECT_TRUE(lookup.application(paint, {}).icon.isNull());
    lookup.waitForIcons();
    EXPECT_EQ(read, 1);
    const QImage icon = lookup.application(paint, {}).icon;
    ASSERT_FALSE(icon.isNull());
    // The smallest size at least as large as a tile's icon, fitted into it.
    EXPECT_EQ(icon.size(), QSize(ApplicationLookup::iconSide, ApplicationLookup::iconSide));
    // The two files differ in colour to show which was used: blue means the 128 pixel file was
    // scaled down, red would mean the 48 pixel one was chosen.
    EXPECT_EQ(icon.pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(ApplicationLookupTest, AnIconFileThatIsAPipeTooLargeOrNoPictureIsNeverRead)
{
    // An ordinary open of a pipe for reading blocks until something opens it for writing. Nothing
    // does here, so code that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    {
        // The inner block closes both files, so their contents are on disk before readIcon looks
        // at them.
        QFile huge(home.filePath(QStringLiteral("huge.svg")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>");
        // The padding alone is as long as the limit, so the tags push the file over it. The SVG is
        // otherwise well formed, which leaves its size as the reason for refusal.
        huge.write(QByteArray(int(DesktopEntry::iconFileLimit), ' '));
        huge.write("</svg>");
        QFile text(home.filePath(QStringLiteral("text.png")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
    }
    for (const char *name : {"pipe.png", "huge.svg", "text.png", "missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ApplicationLookup::readIcon(home.filePath(QString::fromLatin1(name)), 64).isNull());
    }
    // Names never reach outside the themes.
    const ApplicationLookup::IconThemes themes{{home.path()}, {QStringLiteral("hicolor")}, {home.path()}};
    EXPECT_EQ(ApplicationLookup::iconFile(QStringLiteral("../pipe"), themes, 64), std::nullopt);
    // Finding a file and decoding it are separate steps: the path of text.png is returned although
    // readIcon gives a null image for it.
    EXPECT_EQ(ApplicationLookup::iconFile(QStringLiteral("text"), themes, 64), home.filePath(QStringLiteral("text.png")));
}

TEST_F(ApplicationLookupTest, AWindowsOwnIconIsTheSameImageEachTimeSoItsTileIsNotDrawnAgain)
{
    ApplicationLookup lookup;
    // Builds a 2 by 2 picture from one colour: four pixels of four bytes, 16 bytes in all, in the
    // byte order of the machine. 0xFFFF0000 is opaque red.
    const auto icon = [](quint32 argb) {
        WindowPicture picture{QSize(2, 2), QByteArray()};
        for (int i = 0; i < 4; ++i)
            picture.pixels.append(reinterpret_cast<const char *>(&argb), 4);
        return picture;
    };
    const WindowApplication red{QStringLiteral("paint"), QStringLiteral("Paint"), icon(0xFFFF0000u)};
    const QImage first = lookup.application(red, {}).icon;
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.pixelColor(1, 1), QColor(Qt::red));
    // Read again from the server, the same pixels are the same image.
    WindowApplication again = red;
    // Copying the struct shares the byte array's buffer. Building a new array from pointer and
    // length forces a separate one, so the match has to rest on content and not on the address.
    again.icon.pixels = QByteArray(red.icon.pixels.constData(), red.icon.pixels.size());
    EXPECT_EQ(lookup.application(again, {}).icon.cacheKey(), first.cacheKey());

    // Instance and class stay the same and only the pixels change, so an image remembered by name
    // alone would fail here.
    const WindowApplication blue{QStringLiteral("paint"), QStringLiteral("Paint"), icon(0xFF0000FFu)};
    const QImage other = lookup.application(blue, {}).icon;
    EXPECT_NE(other.cacheKey(), first.cacheKey());
    EXPECT_EQ(other.pixelColor(0, 0), QColor(Qt::blue));
}

} // namespace
} // namespace vorlune::app
