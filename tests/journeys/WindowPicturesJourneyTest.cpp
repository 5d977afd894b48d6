#include "Journey.h"

#include "support/TestWindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <iostream>

using namespace vorlune::test;

namespace {

// Window pictures on the Board: windows of other desktops are hidden, so their
// pictures are those Vorlune took while the user was there.
class WindowPicturesJourney : public Journey {
protected:
    testing::AssertionResult startWithPictures()
    {
        QFile file(configPath(QStringLiteral("preferences.json")));
        if (!file.open(QIODevice::WriteOnly))
            return testing::AssertionFailure() << "cannot write the preferences";
        file.write(R"({"onboarding.completed": true, "grid.windowPreviews": true})");
        file.close();
        return startVorlune();
    }

    std::unique_ptr<TestWindow> windowOn(quint32 index, unsigned long colour, const QByteArray &title)
    {
        TestWindow::Options options;
        options.geometry = QRect(80, 80, 480, 300);
        options.colour = colour;
        options.title = title;
        return Journey::windowOn(index, options);
    }

    bool picturesTurnedOn() const
    {
        QFile file(configPath(QStringLiteral("preferences.json")));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        return stored.value("grid.windowPreviews").toBool()
            || stored.value("grid").toObject().value("windowPreviews").toBool();
    }

    bool boardShowsPictures(const QStringList &names)
    {
        key("alt+1");
        bool all = true;
        for (const QString &name : names)
            all = all && waitForItemNamed(QStringLiteral("Windows of ") + name, {}, 8'000).has_value();
        key("Escape");
        waitFor([&] { return !waitForItemNamed(QStringLiteral("Windows of "), {}, 500).has_value(); }, 5'000);
        return all;
    }
};

} // namespace

TEST_F(WindowPicturesJourney, TheBoardShowsPicturesOfTheWindowsOfTwoVisitedDesktops)
{
    ASSERT_TRUE(setDesktops(3, 0));
    ASSERT_TRUE(startWithPictures());
    const auto blue = windowOn(0, 0x2266DD, "Blue notes");
    const auto green = windowOn(1, 0x22AA44, "Green notes");

    // The user visits both desktops, then opens the Board. Vorlune may still be
    // taking its first look at a new window: the user visits again until it shows.
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        ASSERT_TRUE(switchTo(1));
        ASSERT_TRUE(switchTo(0));
        shown = boardShowsPictures({"Desktop 1", "Desktop 2"});
    }
    if (!shown) {
        for (const ScreenItem &item : screenItems())
            std::cerr << "SHOWN " << item.role.toStdString() << " | " << item.name.toStdString() << "\n";
    }
    EXPECT_TRUE(shown) << "the Board shows no pictures of the two desktops' windows";

    // The desktop never visited with a window has none; the other tiles say what they show.
    key("alt+1");
    EXPECT_TRUE(waitForItemNamed("Icon of Desktop 3", {}, 10'000));
    key("Escape");
}

TEST_F(WindowPicturesJourney, WithPicturesOffTheBoardOffersToTurnThemOnAndShowsAppIcons)
{
    ASSERT_TRUE(setDesktops(2, 0));
    ASSERT_TRUE(startVorlune());
    const auto window = windowOn(1, 0x2266DD, "Blue notes");
    key("alt+1");
    ASSERT_TRUE(waitForItemNamed("Show what is on each desktop.", {}, 15'000));
    EXPECT_TRUE(waitForItemNamed("Apps on Desktop 2", {}, 10'000));
    ASSERT_TRUE(clickItem("Turn on previews"));
    EXPECT_TRUE(waitFor([&] { return picturesTurnedOn(); }));
    EXPECT_TRUE(waitFor([&] { return !showsText("Show what is on each desktop."); }));
    key("Escape");
}
