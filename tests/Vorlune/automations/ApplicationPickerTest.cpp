/*
 * Checks that an ApplicationPicker shows its rows at once with a letter and puts real icons in
 * later, and that an icon it cannot read leaves the letter in place. The test builds a throwaway
 * icon theme, hands the picker five entries that name their icons by path or by theme name, and
 * samples the middle pixel of the rows before and after waitForIcons.
 */
#include "Vorlune/automations/ApplicationPicker.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

// The red test image is plain red at its centre, so this one pixel tells a loaded icon from a
// letter, as long as no letter is drawn in pure red there.
QColor middleOf(const QListWidgetItem &item)
{
    return item.icon().pixmap(24, 24).toImage().pixelColor(12, 12);
}

} // namespace

TEST(ApplicationPickerTest, IconsAreReadAsideAndAPipeOrHugeIconLeavesItsLetter)
{
    QTemporaryDir themes;
    const QString apps = themes.filePath(QStringLiteral("hicolor/48x48/apps/"));
    ASSERT_TRUE(QDir().mkpath(apps));
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(apps + QStringLiteral("paint.png")));
    // A pipe, opened as a file is, would wait for a writer for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(apps + QStringLiteral("pipe.png")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(themes.filePath(QStringLiteral("own.png"))).constData(), 0600), 0);
    {
        QFile huge(apps + QStringLiteral("huge.svg"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>");
        // Growing the file adds zeros after an svg tag that is still open, so it reaches 20971520
        // bytes without a drawing that size having to be made.
        ASSERT_TRUE(huge.resize(20 * 1024 * 1024));
    }
    QList<DesktopEntry> applications;
    for (const auto &[name, icon] : {std::pair{"Paint", apps + QStringLiteral("paint.png")},
                                     std::pair{"Pipe", QStringLiteral("pipe")},
                                     std::pair{"Huge", QStringLiteral("huge")},
                                     std::pair{"Own", themes.filePath(QStringLiteral("own.png"))},
                                     std::pair{"Themed", QStringLiteral("paint")}}) {
        DesktopEntry entry;
        entry.id = QString::fromLatin1(name).toLower();
        entry.name = QString::fromLatin1(name);
        entry.icon = icon;
        applications.append(entry);
    }

    // The search path belongs to the whole process, so it is put back as soon as the picker
    // stands. The wait comes later, so row 4 turns red only if "paint" was looked up while the
    // path was still set.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths({themes.path()});
    ApplicationPicker picker(applications);
    QIcon::setThemeSearchPaths(searchPaths);
    QListWidget &list = *picker.list();
    ASSERT_EQ(list.count(), applications.size());
    // Every row shows its letter at once, none waits for a file.
    for (int row = 0; row < list.count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(list.item(row)->icon().isNull());
        EXPECT_NE(middleOf(*list.item(row)), QColor(Qt::red));
    }

    picker.waitForIcons();
    EXPECT_EQ(middleOf(*list.item(0)), QColor(Qt::red)) << "an icon named by its path is not shown";
    EXPECT_EQ(middleOf(*list.item(4)), QColor(Qt::red)) << "an icon of the theme is not shown";
    // Row 1 reaches its pipe by theme name and row 3 by full path, since both ways of naming an
    // icon must get past a pipe.
    for (int row : {1, 2, 3}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(list.item(row)->icon().isNull()) << "the letter is gone";
        EXPECT_NE(middleOf(*list.item(row)), QColor(Qt::red));
    }
}
