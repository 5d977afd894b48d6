/*
 * Checks where the tour looks for its guide: in the documentation folder beside the program's own
 * bin folder, else in the source tree if the program runs from the known build tree, else nowhere.
 * The tests lay out both trees in a temporary folder.
 */
#include "Vorlune/tour/TourGuide.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vorlune::app::test {
namespace {

// Creates the missing folders as well. It returns void because a fatal assertion needs a function
// without a result.
void writeFile(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# Vorlune\n");
}

TEST(TourGuideTest, FindsTheInstalledGuideElseTheSourceTreesFromTheBuildTreeElseNone)
{
    const QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString prefix = root.filePath("usr");
    const QString installed = prefix + "/share/doc/vorlune/README.md";
    const QString source = root.filePath("src/README.md");
    const QString build = root.filePath("src/build");
    writeFile(source);
    // Writing a file below this path makes README.md itself a folder, so a check for mere
    // existence would accept it wrongly.
    writeFile(root.filePath("other/share/doc/vorlune/README.md/inside")); // a folder by the guide's name
    writeFile(installed);
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));

    struct Case {
        const char *what;
        QString programFolder;
        QString buildTree;
        QString sourceGuide;
        std::optional<QString> found;
    };
    // Folders have to be compared as whole names: src/build-old begins with the text src/build but
    // lies outside that tree. An empty program folder or build tree finds nothing, even though the
    // source guide exists.
    const Case cases[] = {
        {"installed", prefix + "/bin", build, source, installed},
        {"in the build tree", build + "/Vorlune", build, source, source},
        {"the build tree itself", build, build, source, source},
        {"a folder named like the build tree", build + "-old/Vorlune", build, source, std::nullopt},
        {"outside the build tree", root.filePath("elsewhere/bin"), build, source, std::nullopt},
        {"a folder where the guide would be", root.filePath("other/bin"), build, source, std::nullopt},
        {"no source guide", build + "/Vorlune", build, root.filePath("src/GONE.md"), std::nullopt},
        {"no build tree known", build + "/Vorlune", QString(), source, std::nullopt},
        {"no program folder", QString(), build, source, std::nullopt},
    };
    for (const Case &situation : cases) {
        SCOPED_TRACE(situation.what);
        EXPECT_EQ(TourGuide::find(situation.programFolder, situation.buildTree, situation.sourceGuide),
                  situation.found);
    }
    EXPECT_EQ(TourGuide::installedPath(prefix + "/bin"), installed);
}

} // namespace
} // namespace vorlune::app::test
