#include "Vorlune/board/WindowPictureBanner.h"
#include "Vorlune/state/AppSettings.h"
#include "platform/fake/FakeWindowPictureSource.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

TEST(WindowPictureBannerTest, SaysWhyThereAreNoPicturesAndOffersOnlyWhatTheUserCanDo)
{
    QTemporaryDir folder;
    AppSettings settings(folder.filePath(QStringLiteral("preferences.json")));
    fake::FakeWindowPictureSource pictures;
    WindowPictureBanner banner(settings, &pictures);

    // Off: the banner offers to turn pictures on, whatever the system can do.
    pictures.unavailable = WindowPictureSource::noCompositeText;
    ASSERT_TRUE(banner.refresh());
    EXPECT_EQ(banner.kind(), WindowPictureBanner::Kind::turnOn);
    EXPECT_EQ(banner.text(), WindowPictureBanner::turnOnText);
    EXPECT_FALSE(banner.button()->isHidden());

    // On but not to be had: the reason, and no button, as there is nothing to allow.
    banner.button()->click();
    EXPECT_TRUE(settings.windowPreviews());
    ASSERT_TRUE(banner.refresh());
    EXPECT_EQ(banner.kind(), WindowPictureBanner::Kind::unavailable);
    EXPECT_EQ(banner.text(), WindowPictureSource::noCompositeText);
    EXPECT_TRUE(banner.button()->isHidden());

    // On and available, just turned on here: other desktops are pictured as they are visited.
    pictures.unavailable.reset();
    ASSERT_TRUE(banner.refresh());
    EXPECT_EQ(banner.kind(), WindowPictureBanner::Kind::turnedOn);
    EXPECT_EQ(banner.text(), WindowPictureBanner::turnedOnText);
    EXPECT_TRUE(banner.button()->isHidden());

    // Once the Board has been away: no banner.
    banner.show();
    banner.hide();
    EXPECT_FALSE(banner.refresh());
    EXPECT_EQ(banner.kind(), WindowPictureBanner::Kind::none);

    // Without any picture source at all, the reason is still given.
    WindowPictureBanner without(settings, nullptr);
    EXPECT_EQ(without.kind(), WindowPictureBanner::Kind::unavailable);
    EXPECT_EQ(without.text(), WindowPictureBanner::unavailableFallback);
}
