/*
 * Checks the dialog that names a desktop, using the catalog of an AppState on fakes: the title and
 * the field follow from the Desktop given, and save() writes the field's text to the catalog or
 * returns the reason for refusing.
 */
#include "Vorlune/FakeAppStateTest.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/tray/RenameDialog.h"
#include "core/catalog/DesktopCatalog.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

TEST(RenameDialogTest, NamesRenamesAndRefusesWithTheCatalogsSentence)
{
    QTemporaryDir dir;
    vorlune::test::FakeAppEnvironment fakes(dir.path());
    AppSettings settings(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(settings, fakes.environment());
    DesktopCatalog &catalog = state.catalog();
    const Desktop unnamed = catalog.displays().value(0).desktops.value(0);

    RenameDialog first(unnamed);
    EXPECT_EQ(first.title(), QStringLiteral("Name ") + unnamed.displayName());
    EXPECT_TRUE(first.field()->text().isEmpty());
    EXPECT_EQ(first.field()->placeholderText(), QStringLiteral("Desktop name"));
    first.field()->setText(QStringLiteral("Mail"));
    // An empty optional means saved; a refusal carries the sentence to show.
    EXPECT_EQ(first.save(catalog), std::nullopt);

    // Desktop is held by value, so the copy taken before saving stays unnamed; the renamed one is
    // fetched again by key.
    const Desktop named = *catalog.desktopForKey(unnamed.key);
    RenameDialog second(named);
    EXPECT_EQ(second.title(), QStringLiteral("Rename \"Mail\""));
    EXPECT_EQ(second.field()->text(), QStringLiteral("Mail"));
    second.field()->clear();
    EXPECT_EQ(second.save(catalog), QStringLiteral("Give the desktop a name."));
    // The refused save leaves the stored name as it was.
    EXPECT_EQ(catalog.desktopForKey(unnamed.key)->record->name, QStringLiteral("Mail"));

    // Only coloured, it has no name yet: it is named, not renamed.
    const QString other = catalog.displays().value(0).desktops.value(1).key;
    catalog.setColor(QStringLiteral("#FF8800"), other);
    const Desktop coloured = *catalog.desktopForKey(other);
    ASSERT_TRUE(coloured.hasRecord());
    RenameDialog third(coloured);
    EXPECT_EQ(third.title(), QStringLiteral("Name ") + coloured.displayName());
    EXPECT_TRUE(third.field()->text().isEmpty());
}
