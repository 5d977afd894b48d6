/*
 * Finds the README on disk: first the installed copy, then, for a program run from its build tree,
 * the source one.
 */
#include "Vorlune/tour/TourGuide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vorlune::app {

namespace {

bool isGuide(const QString &path)
{
    // A relative path would be looked up from the working directory, wherever that is.
    const QFileInfo file(path);
    return file.isAbsolute() && file.isFile();
}

} // namespace

QString TourGuide::installedPath(const QString &programFolder)
{
    // "/opt/v/bin" gives "/opt/v/share/doc/vorlune/README.md".
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/doc/vorlune/README.md"));
}

std::optional<QString> TourGuide::find(const QString &programFolder, const QString &buildTree,
                                       const QString &sourceGuide)
{
    if (programFolder.isEmpty())
        return std::nullopt;
    if (const QString installed = installedPath(programFolder); isGuide(installed))
        return installed;
    const QString tree = QDir::cleanPath(buildTree);
    const QString program = QDir::cleanPath(programFolder);
    // The added slash keeps "/src/build-old" from counting as inside "/src/build".
    const bool inBuildTree = QDir::isAbsolutePath(tree) && (program == tree || program.startsWith(tree + u'/'));
    if (inBuildTree && isGuide(sourceGuide))
        return QDir::cleanPath(sourceGuide);
    return std::nullopt;
}

std::optional<QString> TourGuide::find()
{
    return find(QCoreApplication::applicationDirPath(), QStringLiteral(VORLUNE_BUILD_TREE),
                QStringLiteral(VORLUNE_SOURCE_GUIDE));
}

} // namespace vorlune::app
