#include "Vorlune/FakeAppStateTest.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/tray/RenameDialog.h"
#include "Vorlune/widgets/FakeAlerts.h"
#include "core/catalog/DesktopCatalog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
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
    EXPECT_EQ(first.save(catalog), std::nullopt);

    const Desktop named = *catalog.desktopForKey(unnamed.key);
    RenameDialog second(named);
    EXPECT_EQ(second.title(), QStringLiteral("Rename \"Mail\""));
    EXPECT_EQ(second.field()->text(), QStringLiteral("Mail"));
    second.field()->clear();
    EXPECT_EQ(second.save(catalog), QStringLiteral("Give the desktop a name."));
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

TEST(RenameDialogTest, AskingAgainBringsBackTheDesktopsOpenDialogInsteadOfASecond)
{
    QTemporaryDir dir;
    vorlune::test::FakeAppEnvironment fakes(dir.path());
    AppSettings settings(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(settings, fakes.environment());
    DesktopCatalog &catalog = state.catalog();
    vorlune::test::FakeAlerts alerts;
    const Desktop first = catalog.displays().value(0).desktops.value(0);
    const Desktop second = catalog.displays().value(0).desktops.value(1);
    const auto shownDialogs = [] {
        qsizetype shown = 0;
        for (const QWidget *window : QApplication::topLevelWidgets())
            shown += qobject_cast<const RenameDialog *>(window) && window->isVisible() ? 1 : 0;
        return shown;
    };
    // Ends every dialog: a failed check leaves none waiting for an answer.
    const auto rejectAll = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<RenameDialog *>(window))
                dialog->reject();
        }
    };

    RenameDialogs dialogs;
    bool asked = false;
    QTimer::singleShot(0, [&] {
        RenameDialog *open = dialogs.openFor(first.key);
        if (!open) {
            ADD_FAILURE() << "no dialog open for the desktop";
            return rejectAll();
        }
        // As the window manager minimises it, which the user cannot tell from gone.
        open->showMinimized();
        // Returns at once, with the one dialog back.
        dialogs.run(first, catalog, alerts);
        EXPECT_EQ(dialogs.openFor(first.key), open);
        EXPECT_TRUE(open->isVisible());
        EXPECT_FALSE(open->isMinimized());
        EXPECT_EQ(shownDialogs(), 1);
        // Another desktop has a dialog of its own.
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(shownDialogs(), 2);
            EXPECT_NE(dialogs.openFor(second.key), nullptr);
            if (RenameDialog *other = dialogs.openFor(second.key))
                other->reject();
            else
                rejectAll();
        });
        dialogs.run(second, catalog, alerts);
        EXPECT_EQ(dialogs.openFor(second.key), nullptr);
        open->field()->setText(QStringLiteral("Mail"));
        open->accept();
        asked = true;
    });
    dialogs.run(first, catalog, alerts);

    EXPECT_TRUE(asked);
    EXPECT_EQ(dialogs.openFor(first.key), nullptr);
    EXPECT_EQ(catalog.desktopForKey(first.key)->record->name, QStringLiteral("Mail"));
    EXPECT_TRUE(alerts.shown.isEmpty());
}
