/*
 * Checks where loadable modules are searched for, and that a library lying in the working folder
 * is not picked up. The test moves the process into a temporary folder, plants a real library
 * there and tries to load it, then compares the search folders with paths worked out from the
 * running executable.
 */
#include "core/common/LoadableModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace vorlune {
namespace {

TEST(LoadableModuleTest, IsLookedForBesideTheProgramThenTheBuildFolderNeverTheWorkingFolder)
{
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    const auto folders = modules::folders("/opt/built");
    const auto relative = modules::folders("built");
    // A real library, left in the working folder under a module's name.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    // Takes the text before the first "/libz.so", then its last space-separated field, which is
    // the folder: a mapping ending in " /usr/lib/libz.so.1" gives "/usr/lib". This needs zlib to
    // be mapped into the test process.
    const QString zlib = QString::fromUtf8(maps.readAll()).section(QStringLiteral("/libz.so"), 0, 0).section(u' ', -1)
        + QStringLiteral("/libz.so.1");
    ASSERT_TRUE(QFile::copy(zlib, working.filePath(QStringLiteral("libvorlune-planted.so")))) << zlib.toStdString();
    // Both "." and an empty build folder could mean the working folder, so both are tried while it
    // is current.
    const bool plantedLoads = modules::entry("libvorlune-planted.so", "zlibVersion", ".") != nullptr
        || modules::entry("libvorlune-planted.so", "zlibVersion", "") != nullptr;
    QDir::setCurrent(before);

    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], program);
    EXPECT_EQ(folders[1], program.parent_path() / "lib" / "vorlune");
    EXPECT_EQ(folders[2], std::filesystem::path("/opt/built"));
    // A build folder given relative would be read from the working folder.
    EXPECT_EQ(relative.size(), 2u);
    for (const auto &folder : folders)
        EXPECT_NE(folder, std::filesystem::path(working.path().toStdString()));
    EXPECT_FALSE(plantedLoads);
}

} // namespace
} // namespace vorlune
