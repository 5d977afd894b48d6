#include "core/spaces/DesktopIdentityList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

QString uuidOf(int n)
{
    return QStringLiteral("A0000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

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

    const auto cut = DesktopIdentityList::reconciled(identities({1, 2, 3, 4}), {}, 2, std::ref(counter));
    EXPECT_EQ(cut.desktops, identities({1, 2}));
    EXPECT_EQ(cut.nextId, 5u); // 3 and 4 are never handed out again
}

TEST(DesktopIdentityListTest, MirrorFileServesANewXSessionOnly)
{
    Counter counter;
    const DesktopIdentityList mirror{identities({7, 8, 9}), 20};
    EXPECT_EQ(DesktopIdentityList::reconciled({}, mirror, 3, std::ref(counter)).desktops, identities({7, 8, 9}));
    const auto fromRoot = DesktopIdentityList::reconciled(identities({1}), mirror, 2, std::ref(counter));
    EXPECT_EQ(fromRoot.desktops[0], identities({1})[0]);
    EXPECT_EQ(fromRoot.desktops[1].id, 20u);
}

TEST(DesktopIdentityListTest, DamagedEntriesAndWhatFollowsCountAsMissing)
{
    Counter counter;
    QList<DesktopIdentity> root = identities({1, 2, 3});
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
    EXPECT_EQ(result.desktops[0].uuid, uuidOf(103));
}

TEST(DesktopIdentityListTest, ABadUuidSourceStillGivesDistinctUuids)
{
    const auto result = DesktopIdentityList::reconciled({}, {}, 3, [] { return QStringLiteral("same"); });
    ASSERT_EQ(result.desktops.size(), 3);
    EXPECT_NE(result.desktops[0].uuid, result.desktops[1].uuid);
    EXPECT_NE(result.desktops[1].uuid, result.desktops[2].uuid);
}

TEST(DesktopIdentityListTest, PermutationMovesIdentitiesAndRejectsBadOrders)
{
    const DesktopIdentityList list{identities({1, 2, 3}), 4};
    EXPECT_EQ(list.permuted({2, 0, 1})->desktops, identities({3, 1, 2}));
    EXPECT_EQ(list.permuted({0, 2})->desktops, identities({1, 3}));
    EXPECT_EQ(list.permuted({0, 2})->nextId, 4u);
    EXPECT_FALSE(list.permuted({0, 0, 1}));
    EXPECT_FALSE(list.permuted({0, 3}));
    EXPECT_FALSE(list.permuted({-1}));
}

TEST(DesktopIdentityListTest, FileRoundTripsAndRejectsGarbage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/" + DesktopIdentityList::fileName);
    const DesktopIdentityList list{identities({1, 2}), 9};
    ASSERT_TRUE(list.save(path));
    EXPECT_EQ(DesktopIdentityList::load(path), list);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"version\": 1, \"desktops\": [{\"uuid\": 5}]");
    file.close();
    EXPECT_EQ(DesktopIdentityList::load(path), std::nullopt);
    EXPECT_EQ(DesktopIdentityList::load(dir.filePath("missing.json")), std::nullopt);
}
