/*
 * Checks how a list of desktops, each a uuid and an id, is rebuilt for a wanted number of desktops
 * from two sources: the entries on the root window and a mirror kept as a JSON file. reconciled
 * keeps the entries it can use and makes the rest from a uuid generator passed in and from its own
 * id counters, which the returned list carries on to the next call. The last tests take a list
 * through real files in a temporary directory, with damaged content and with a link in place of
 * the file.
 */
#include "core/spaces/DesktopIdentityList.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

// Writes n as the last twelve digits, padded with zeros, so uuidOf(7) ends in 000000000007. Equal
// numbers give equal uuids, which lets a test state the uuid it expects.
QString uuidOf(int n)
{
    return QStringLiteral("A0000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Starts at 100, above the small numbers used for existing entries, so a uuid that reconciled had
// to request is easy to tell apart. Pass it with std::ref: a copy would leave next unchanged here,
// and later calls would get the same uuids again.
struct Counter {
    int next = 100;
    QString operator()() { return uuidOf(next++); }
};

QList<DesktopIdentity> identities(std::initializer_list<int> ids)
{
    QList<DesktopIdentity> list;
    for (const int id : ids)
        list.append({uuidOf(id), quint64(id)});
    return list;
}

} // namespace

TEST(DesktopIdentityListTest, RootListIsCutOrExtendedAtTheEnd)
{
    Counter counter;
    const auto grown = DesktopIdentityList::reconciled(identities({1, 2, 3, 4}), {}, 5, std::ref(counter));
    EXPECT_EQ(grown.desktops.mid(0, 4), identities({1, 2, 3, 4}));
    EXPECT_EQ(grown.desktops[4], (DesktopIdentity{uuidOf(100), 5}));
    EXPECT_EQ(grown.nextId, 6u);

    // The mirror is empty again, so nextId can come only from the four root entries as they were
    // before the cut: the largest id is 4, which gives 5.
    const auto cut = DesktopIdentityList::reconciled(identities({1, 2, 3, 4}), {}, 2, std::ref(counter));
    EXPECT_EQ(cut.desktops, identities({1, 2}));
    EXPECT_EQ(cut.nextId, 5u); // 3 and 4 are never handed out again
}

TEST(DesktopIdentityListTest, MirrorFileServesANewXSessionOnly)
{
    Counter counter;
    const DesktopIdentityList mirror{identities({7, 8, 9}), 20};
    EXPECT_EQ(DesktopIdentityList::reconciled({}, mirror, 3, std::ref(counter)).desktops, identities({7, 8, 9}));
    // A single root entry is enough to set the mirror's desktops aside. The second desktop is
    // therefore new and not the mirror's 8, but its id still comes from the mirror's nextId, 20.
    const auto fromRoot = DesktopIdentityList::reconciled(identities({1}), mirror, 2, std::ref(counter));
    EXPECT_EQ(fromRoot.desktops[0], identities({1})[0]);
    EXPECT_EQ(fromRoot.desktops[1].id, 20u);
}

TEST(DesktopIdentityListTest, DamagedEntriesAndWhatFollowsCountAsMissing)
{
    Counter counter;
    QList<DesktopIdentity> root = identities({1, 2, 3});
    // An id of 0 makes the second entry unusable and takes the third with it. The new id must
    // still be above 3, since the dropped third entry had used that one.
    root[1].id = 0;
    auto result = DesktopIdentityList::reconciled(root, {}, 3, std::ref(counter));
    EXPECT_EQ(result.desktops[0], identities({1})[0]);
    EXPECT_NE(result.desktops[1].id, 0u);
    EXPECT_GT(result.desktops[1].id, 3u);

    root = identities({1, 1});
    result = DesktopIdentityList::reconciled(root, {}, 2, std::ref(counter));
    EXPECT_NE(result.desktops[0].id, result.desktops[1].id);

    root = {{"not a uuid", 4}};
    result = DesktopIdentityList::reconciled(root, {}, 1, std::ref(counter));
    // The counter runs through the whole test: 100 and 101 replaced two entries in the first call
    // and 102 the duplicate in the second, so the fourth request gives 103.
    EXPECT_EQ(result.desktops[0].uuid, uuidOf(103));
}

TEST(DesktopIdentityListTest, ABadUuidSourceStillGivesDistinctUuids)
{
    // This generator has no second value to give, so asking again until the uuid differs would
    // never end.
    const auto result = DesktopIdentityList::reconciled({}, {}, 3, [] { return QStringLiteral("same"); });
    ASSERT_EQ(result.desktops.size(), 3);
    EXPECT_NE(result.desktops[0].uuid, result.desktops[1].uuid);
    EXPECT_NE(result.desktops[1].uuid, result.desktops[2].uuid);
}

TEST(DesktopIdentityListTest, PermutationMovesIdentitiesAndRejectsBadOrders)
{
    const DesktopIdentityList list{identities({1, 2, 3}), 4};
    // Each number is an old index, listed in the new order: 2, 0, 1 puts id 3 first, then ids 1
    // and 2. An index left out removes its desktop, while nextId stays as it was.
    EXPECT_EQ(list.permuted({2, 0, 1})->desktops, identities({3, 1, 2}));
    EXPECT_EQ(list.permuted({0, 2})->desktops, identities({1, 3}));
    EXPECT_EQ(list.permuted({0, 2})->nextId, 4u);
    EXPECT_FALSE(list.permuted({0, 0, 1}));
    EXPECT_FALSE(list.permuted({0, 3}));
    EXPECT_FALSE(list.permuted({-1}));
}

TEST(DesktopIdentityListTest, IdsStayWithin32BitsAndAreNeverHandedOutTwice)
{
    Counter counter;
    // Another program put the largest id on the root window.
    QList<DesktopIdentity> root = identities({1});
    root.append({uuidOf(2), DesktopIdentityList::maximumId});
    auto list = DesktopIdentityList::reconciled(root, {}, 4, std::ref(counter));
    ASSERT_EQ(list.desktops.size(), 4);
    // The largest id is taken and nothing fits above it, so new ids count down from just below.
    EXPECT_EQ(list.desktops[2].id, DesktopIdentityList::maximumId - 1);
    EXPECT_EQ(list.desktops[3].id, DesktopIdentityList::maximumId - 2);

    // The same desktops keep their ids; a desktop removed and one added never share one.
    EXPECT_EQ(DesktopIdentityList::reconciled(list.desktops, list, 4, std::ref(counter)), list);
    const auto cut = DesktopIdentityList::reconciled(list.desktops, list, 3, std::ref(counter));
    // The cut list serves as root list and as mirror, because its three entries alone no longer
    // show that maximumId - 2 was used. The added desktop gets the next one down, maximumId - 3.
    const auto grown = DesktopIdentityList::reconciled(cut.desktops, cut, 4, std::ref(counter));
    EXPECT_EQ(grown.desktops[3].id, DesktopIdentityList::maximumId - 3);

    // The count down survives the mirror file.
    const auto reread = DesktopIdentityList::fromJson(grown.toJson());
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, grown);
    for (const DesktopIdentity &entry : grown.desktops)
        EXPECT_LE(entry.id, DesktopIdentityList::maximumId);
}

TEST(DesktopIdentityListTest, AFileClaimingEveryIdIsUsedStillGivesDistinctIds)
{
    Counter counter;
    // Counting up is already past the largest id, and counting down from 3 gives only 3, 2 and 1.
    // The other two desktops have to take ids that no desktop in the list holds, here 4 and 5. A
    // repeated id would make the set smaller than five.
    DesktopIdentityList mirror{{}, quint64(DesktopIdentityList::maximumId) + 1, 3};
    const auto list = DesktopIdentityList::reconciled({}, mirror, 5, std::ref(counter));
    QSet<quint64> ids;
    for (const DesktopIdentity &entry : list.desktops)
        ids.insert(entry.id);
    EXPECT_EQ(ids, (QSet<quint64>{3, 2, 1, 4, 5}));
}

TEST(DesktopIdentityListTest, FileRoundTripsAndADamagedOneIsSetAside)
{
    QTemporaryDir dir;
    // The directory sub does not exist yet, so save has to create it.
    const QString path = dir.filePath("sub/" + DesktopIdentityList::fileName);
    const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5), Qt::UTC);
    const DesktopIdentityList list{identities({1, 2}), 9};
    ASSERT_TRUE(list.save(path));
    EXPECT_EQ(DesktopIdentityList::load(path, now).list, list);
    EXPECT_EQ(DesktopIdentityList::load(path, now).problem, std::nullopt);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The outer object is never closed, so this does not parse as JSON.
    file.write("{\"version\": 1, \"desktops\": [{\"uuid\": 5}]");
    file.close();
    const auto damaged = DesktopIdentityList::load(path, now);
    EXPECT_EQ(damaged.list, std::nullopt);
    EXPECT_TRUE(damaged.mayWrite);
    ASSERT_TRUE(damaged.problem);
    // The name is built from now, with hyphens for the colons of the time. The damaged file is
    // moved there and not copied, which leaves the path free and explains why writing stays
    // allowed.
    EXPECT_EQ(damaged.problem->keptAt, path + ".corrupt-2026-03-01T09-30-05Z");
    QFile kept(*damaged.problem->keptAt);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{\"version\": 1, \"desktops\": [{\"uuid\": 5}]");
    EXPECT_FALSE(QFileInfo::exists(path));

    const auto missing = DesktopIdentityList::load(dir.filePath("missing.json"), now);
    EXPECT_EQ(missing.list, std::nullopt);
    EXPECT_EQ(missing.problem, std::nullopt);
}

TEST(DesktopIdentityListTest, ALinkInPlaceOfTheFileIsLeftAloneAndNeverWrittenThrough)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("passwd");
    const QString path = dir.filePath(DesktopIdentityList::fileName);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("root:x:0:0");
    file.close();
    ASSERT_TRUE(QFile::link(target, path));

    const auto loaded = DesktopIdentityList::load(path, QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(loaded.mayWrite);
    ASSERT_TRUE(loaded.problem);
    EXPECT_EQ(loaded.problem->keptAt, std::nullopt);
    // save is called although mayWrite is false, and has to refuse by itself. Reading the target
    // afterwards shows that nothing reached it through the link.
    EXPECT_FALSE(DesktopIdentityList{identities({1})}.save(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "root:x:0:0");
}
