#include "Journey.h"

#include "support/TestWindow.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vorlune::test;

namespace {

class BoardJourney : public Journey {
protected:
    QString storedName(const QString &uuid) const
    {
        const QJsonObject desktops =
            QJsonDocument::fromJson(readData("desktops.json")).object().value("desktops").toObject();
        return desktops.value(uuid).toObject().value("name").toString();
    }

    // The Board's tiles, left to right, by the names they show.
    QStringList tileNames() const
    {
        QList<ScreenItem> tiles;
        for (const ScreenItem &item : screenItems()) {
            if (item.role == "filler" && item.name != "Vorlune Board" && item.name != "New Desktop")
                tiles.append(item);
        }
        std::sort(tiles.begin(), tiles.end(), [](const ScreenItem &a, const ScreenItem &b) {
            return std::pair(a.rect.y(), a.rect.x()) < std::pair(b.rect.y(), b.rect.x());
        });
        QStringList names;
        for (const ScreenItem &item : tiles)
            names.append(item.name);
        return names;
    }

    testing::AssertionResult openBoard()
    {
        key("alt+1");
        if (!waitFor([&] { return !tileNames().isEmpty(); }))
            return testing::AssertionFailure() << "the Board did not open";
        return testing::AssertionSuccess();
    }

    bool boardClosed() const
    {
        return waitFor([&] { return tileNames().isEmpty(); });
    }

    std::optional<ScreenItem> tile(const QString &name) const
    {
        return waitForItem([&](const ScreenItem &item) { return item.role == "filler" && item.name == name; });
    }

    // Names the selected tile: Ctrl+Return, the name, Return.
    void nameSelectedTile(const QString &name)
    {
        key("ctrl+Return");
        type(name);
        key("Return");
    }

    // A window made on the current desktop, then sent to another, as a user does.
    std::unique_ptr<TestWindow> windowOn(quint32 index, const QByteArray &title)
    {
        TestWindow::Options options;
        options.title = title;
        auto window = std::make_unique<TestWindow>(desktop.display(), options);
        EXPECT_TRUE(window->waitUntilManaged());
        run({"wmctrl", "-i", "-r", window->hexId(), "-t", QString::number(index)});
        EXPECT_TRUE(waitFor([&] { return windowDesktop(window->id()) == index; }));
        return window;
    }
};

} // namespace

TEST_F(BoardJourney, NamesDesktopsAndTypingNarrowsTheTilesToTheBest)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startVorlune());
    ASSERT_TRUE(openBoard());
    nameSelectedTile("Research");
    ASSERT_TRUE(waitFor([&] { return tileNames().value(0) == "Research"; })) << tileNames().join(", ").toStdString();
    key("Right");
    nameSelectedTile("Reading");
    ASSERT_TRUE(waitFor([&] { return tileNames() == QStringList{"Research", "Reading", "Desktop 3", "Desktop 4"}; }))
        << tileNames().join(", ").toStdString();

    type("rese");
    ASSERT_TRUE(waitForItemNamed("rese", "label")) << "the Board's search field did not take the typing";
    EXPECT_TRUE(waitFor([&] { return tileNames() == QStringList{"Research"}; })) << tileNames().join(", ").toStdString();
    key("BackSpace BackSpace");
    EXPECT_TRUE(waitFor([&] { return tileNames().value(0) == "Research" || tileNames().value(0) == "Reading"; }));
    key("BackSpace BackSpace");
    type("read");
    ASSERT_TRUE(waitForItemNamed("read", "label"));
    EXPECT_TRUE(waitFor([&] { return tileNames().value(0) == "Reading"; })) << tileNames().join(", ").toStdString();
    key("Return");
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 1u; })) << "Return did not switch to the best match";
    EXPECT_TRUE(boardClosed());

    ASSERT_TRUE(openBoard());
    key("Escape");
    EXPECT_TRUE(boardClosed()) << "Escape did not close the Board";
    EXPECT_EQ(currentDesktop(), 1u);
    const QStringList uuids = desktopUuids();
    ASSERT_EQ(uuids.size(), 4);
    EXPECT_EQ(storedName(uuids[0]), "Research");
    EXPECT_EQ(storedName(uuids[1]), "Reading");
}
