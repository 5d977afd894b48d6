/*
 * Builds the fixtures for catalog tests: small functions make spaces, displays and records, and
 * CatalogTest joins a scripted provider, a name store in a temporary folder and a catalog. A test
 * usually stores names, calls open() to create the catalog, and then reads desktops back by
 * display or space key. The helpers that read desktops use the catalog pointer, which is null
 * until open() has run.
 */
#pragma once

#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/spaces/SnapshotSpaceProvider.h"
#include "platform/fake/ManualClock.h"
#include "TextPrinting.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace vorlune::testing {

// One fixed moment for snapshots, records and clocks, so results do not depend on when the tests
// run.
inline const QDateTime testNow = QDateTime::fromString("2026-03-02T08:05:09Z", Qt::ISODate);

inline Space userSpace(quint64 id)
{
    // The key follows from the id, so userSpace(11) has the key "S11". The index stays 0 until
    // displayWith sets it.
    return Space{SpaceId{id}, QStringLiteral("S%1").arg(id), SpaceKind::user, 0, std::nullopt, std::nullopt};
}

inline Space fullscreenSpace(quint64 id, std::optional<QString> owner = std::nullopt)
{
    std::optional<RunningApp> app;
    if (owner)
        app = RunningApp{qint32(id), QStringLiteral("org.") + *owner, *owner};
    return Space{SpaceId{id}, QStringLiteral("S%1").arg(id), SpaceKind::fullscreen, 0, std::nullopt, app};
}

// Spaces get their index from their place in the list; the first is current unless told.
inline DisplaySpaces displayWith(const QString &uuid, QList<Space> spaces, std::optional<quint64> current = std::nullopt)
{
    for (qsizetype i = 0; i < spaces.size(); ++i)
        spaces[i].indexOnDisplay = int(i);
    // value(0) returns a default space for an empty list, so a display without spaces can be built
    // too.
    const SpaceId currentId = current ? SpaceId{*current} : spaces.value(0).id;
    return DisplaySpaces{DisplayId{uuid}, spaces, currentId};
}

inline DesktopRecord named(const QString &name, QStringList aliases = {})
{
    return DesktopRecord{name, aliases, std::nullopt, std::nullopt, false, testNow, std::nullopt};
}

// A fixture provider whose reading can be made to fail.
class TestProvider : public SnapshotSpaceProvider {
public:
    using SnapshotSpaceProvider::SnapshotSpaceProvider;
    std::expected<SpaceSnapshot, SpaceKitError> snapshot() override
    {
        // Counted before the failure check, so failed readings count as well.
        ++reads;
        if (failure)
            return std::unexpected(*failure);
        return current;
    }
    // While this is set, each reading fails with it; reset it to let readings succeed again.
    std::optional<SpaceKitError> failure;
    int reads = 0;
};

class CatalogTest : public ::testing::Test {
protected:
    // Two displays of three regular desktops each: S1..S3 on D1, S11..S13 on D2.
    CatalogTest()
        : provider(SpaceSnapshot{{displayWith("D1", {userSpace(1), userSpace(2), userSpace(3)}),
                                  displayWith("D2", {userSpace(11), userSpace(12), userSpace(13)})},
                                 testNow})
    {
        provider.names = {{"D1", "Built-in"}, {"D2", "Studio"}};
        // The store gets a manual clock of its own. Moving the fixture's clock changes the time
        // for the catalog only.
        store = std::make_unique<NameStore>(dir.path() + "/desktops.json",
                                            NameStore::Options{std::chrono::seconds(60), std::make_shared<fake::ManualClock>(testNow)});
    }

    DesktopCatalog &open(DisplayLinkMode mode = DisplayLinkMode::independent)
    {
        // A second call builds a new catalog on the same provider and store, and ends the life of
        // the one returned before, so references to that one must not be used again.
        catalog = std::make_unique<DesktopCatalog>(provider, *store, mode, clock);
        return *catalog;
    }

    // Stores each name on its space key, in order.
    void storeNames(std::initializer_list<std::pair<QString, QString>> namesAndKeys)
    {
        for (const auto &[name, key] : namesAndKeys)
            store->setRecord(named(name), key);
    }

    QStringList keysOn(const QString &display) const
    {
        QStringList keys;
        for (const Desktop &desktop : catalog->desktopsOnDisplay(display))
            keys.append(desktop.key);
        return keys;
    }

    QStringList namesOn(const QString &display) const
    {
        QStringList names;
        for (const Desktop &desktop : catalog->desktopsOnDisplay(display))
            names.append(desktop.displayName());
        return names;
    }

    Desktop desktop(const QString &spaceKey) const
    {
        for (const Desktop &d : catalog->allDesktops()) {
            if (d.spaceKey == spaceKey)
                return d;
        }
        // Marks the test as failed but lets it go on, so the caller gets an empty desktop instead
        // of a crash.
        ADD_FAILURE() << "no desktop " << spaceKey.toStdString();
        return {};
    }

    QTemporaryDir dir;
    TestProvider provider;
    std::unique_ptr<NameStore> store;
    // Declared after the provider and the store that it is built on, so it is destroyed before
    // them.
    std::unique_ptr<DesktopCatalog> catalog;
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(testNow);
};

} // namespace vorlune::testing
