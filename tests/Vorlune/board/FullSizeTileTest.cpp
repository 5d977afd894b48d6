/*
 * Opens a Board on fake displays and windows and checks the full-size view of one desktop: which
 * picture it shows, where its header sits, how it fades, and what tiles and banner show with
 * pictures off. BoardTest supplies the fakes, settings and state. A test builds the state first,
 * then the Board, and expands a desktop through the surface's model with setExpandedKey. Pictures
 * are ready after waitForIdle, while fades move only when the ManualClock is advanced.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardSearchField.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/widgets/DesktopTileCard.h"
#include "Vorlune/board/DesktopWindowsModel.h"
#include "Vorlune/board/FullSizeTile.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/board/WindowPictureBanner.h"
#include "Vorlune/widgets/Theme.h"
#include "platform/fake/FakeWindowPictureGrabber.h"
#include "platform/fake/FakeWindowPictureSource.h"
#include "platform/fake/ManualClock.h"

#include <QMouseEvent>

namespace vorlune::app::test {
namespace {

class FullSizeTileTest : public BoardTest {
protected:
    // The display is 1600 by 900 so that the green window fills it and its colour reaches the
    // middle of the picture. The environment points at the pictures member, through which tests
    // store pictures and read the capture count.
    void buildWithPictures(int count)
    {
        fakes.useOneDisplay(count);
        fakes.displays.monitors.first().frame = QRect(0, 0, 1600, 900);
        app::AppEnvironment env = fakes.quietEnvironment();
        env.windowPictures = &pictures;
        state = std::make_unique<AppState>(*settings, env);
    }

    // A window on desktop 2 whose picture was taken when the user left it.
    void greenWindowOnSecondDesktop()
    {
        const QRectF bounds(0, 0, 1600, 900);
        // The picture is stored under the id the server returns, as the cache is looked up by
        // window id; another key would leave the desktop without a thumbnail.
        const quint32 window = fakes.server->addWindow(fake::FakeWindow::on({2}, 7, QStringLiteral("notes"), bounds));
        pictures.pictures.store(window, fake::FakeWindowPictureGrabber::picture(QSize(1600, 900), 0xFF22AA44));
    }

    // Turns pictures on, opens the Board and waits until the pictures are taken.
    BoardSurface &openWithPictures()
    {
        // Turned on before the Board is built, so that opening it already takes pictures. The
        // surface returned comes from board and must not be used after board is gone.
        settings->setWindowPreviews(true);
        board = std::make_unique<BoardController>(services(), fakes.displays);
        board->open();
        BoardSurface &surface = *board->surfaces().first();
        surface.gridView().windows().waitForIdle();
        surface.gridView().windows().waitForIdle();
        return surface;
    }

    fake::FakeWindowPictureSource pictures;
    std::unique_ptr<BoardController> board;
};

TEST(FullSizeTileCountTest, CountsReadAsWindowOrWindows)
{
    EXPECT_EQ(FullSizeTile::windowCountText(0), QStringLiteral("0 windows"));
    EXPECT_EQ(FullSizeTile::windowCountText(1), QStringLiteral("1 window"));
    EXPECT_EQ(FullSizeTile::windowCountText(3), QStringLiteral("3 windows"));
}

TEST_F(FullSizeTileTest, TheFullSizeViewShowsTheDesktopsPictureAndTheTileItsThumbnail)
{
    buildWithPictures(3);
    greenWindowOnSecondDesktop();
    BoardSurface &surface = openWithPictures();
    DesktopWindowsModel &windows = surface.gridView().windows();
    EXPECT_EQ(pictures.captures, 1);
    EXPECT_EQ(surface.gridView().pictureBanner()->kind(), WindowPictureBanner::Kind::none);

    DesktopTileCard *tile = surface.gridView().tileGrid()->card(key(2));
    ASSERT_TRUE(tile);
    ASSERT_TRUE(tile->look().preview);
    EXPECT_FALSE(tile->look().preview->thumbnail.isNull());
    EXPECT_EQ(tile->pictureItem()->accessibleName(), QStringLiteral("Windows of Desktop 2"));

    FullSizeTile *full = surface.gridView().fullSizeLayer();
    const auto clock = std::make_shared<fake::ManualClock>();
    // Set before the view is expanded, so the fade runs on the manual clock and stays at its start
    // until advance is called.
    full->setClock(clock);
    surface.model().setExpandedKey(key(2));
    ASSERT_TRUE(full->isVisible());
    // Until the picture made for the view comes, the tile's thumbnail stands in.
    EXPECT_EQ(full->shownPicture().cacheKey(), tile->look().preview->thumbnail.cacheKey());
    // An advance of 1.0 covers the whole fade, so the view is fully opaque when the panel is
    // grabbed below.
    clock->advance(1.0);
    windows.waitForIdle();
    ASSERT_FALSE(full->shownPicture().isNull());
    EXPECT_NE(full->shownPicture().cacheKey(), tile->look().preview->thumbnail.cacheKey());
    EXPECT_TRUE(windows.fullPreviews().contains(key(2))); // asked for when shown
    const QImage drawn = surface.panel().grab().toImage();
    // The grabbed image is in the panel's coordinates, so the view's points are mapped to the
    // panel before a pixel is read.
    const QPoint middle = full->mapTo(&surface.panel(), full->pictureRect().center().toPoint());
    EXPECT_EQ(drawn.pixel(middle) & 0xFFFFFF, 0x22AA44u);
    // The header sits on a plate of its own: the dimmed tiles do not show around its words.
    const QRectF header = full->headerRect();
    // Just outside the header's rectangle, 5 to either side and 3 above, where the plate shows and
    // no header text is drawn over it.
    const QPointF plate[] = {{header.left() - 5, header.center().y()},
                             {header.right() + 5, header.center().y()},
                             {header.center().x(), header.top() - 3}};
    for (const QPointF &point : plate) {
        SCOPED_TRACE(testing::Message() << point.x() << "," << point.y());
        EXPECT_EQ(QColor::fromRgba(drawn.pixel(full->mapTo(&surface.panel(), point.toPoint()))),
                  Theme::fullSizePictureBackground);
    }

    // A desktop without windows keeps the placeholder.
    surface.model().setExpandedKey(key(3));
    windows.waitForIdle();
    EXPECT_TRUE(full->shownPicture().isNull());
}

TEST_F(FullSizeTileTest, TheHeaderIsOneBlockUnderTheSearchFieldNoWiderThanThePicture)
{
    buildWithPictures(3);
    greenWindowOnSecondDesktop();
    const QStringList apps{QStringLiteral("mail"),  QStringLiteral("clock"), QStringLiteral("eyes"),
                           QStringLiteral("logo"),  QStringLiteral("calc"),  QStringLiteral("term"),
                           QStringLiteral("files")};
    for (qsizetype i = 0; i < apps.size(); ++i) {
        // The windows get numbers from 20 to 26 and names of their own, so none share a badge;
        // with the green window that makes eight apps on desktop 2.
        const quint32 window =
            fakes.server->addWindow(fake::FakeWindow::on({2}, 20 + i, apps[i], QRectF(100, 100, 400, 300)));
        pictures.pictures.store(window, fake::FakeWindowPictureGrabber::picture(QSize(400, 300), 0xFF4466AA));
    }
    BoardSurface &surface = openWithPictures();
    DesktopWindowsModel &windows = surface.gridView().windows();
    FullSizeTile &full = *surface.gridView().fullSizeLayer();
    const auto clock = std::make_shared<fake::ManualClock>();
    full.setClock(clock);
    surface.model().setExpandedKey(key(2));
    clock->advance(1.0);
    windows.waitForIdle();
    ASSERT_FALSE(full.shownPicture().isNull());

    const QWidget &search = *surface.gridView().searchField();
    ASSERT_TRUE(search.isVisible());
    const QWidget &grid = surface.gridView();
    // The field and the view are compared in the view's coordinates. mapTo and mapFrom need an
    // ancestor, and the grid is one for both widgets.
    const QRectF field(full.mapFrom(&grid, search.mapTo(&grid, QPoint(0, 0))), search.size());
    // Checks the header's layout against the picture and returns how many icons were laid out. It
    // reads the rectangles anew at each call, so it can run again after the rename. The first icon
    // is measured from the count's right edge and each later one from its neighbour: the gap must
    // be above 0 and at most 12.5.
    const auto checkBlock = [&] {
        const QRectF header = full.headerRect();
        const QRectF picture = full.shownPictureRect();
        EXPECT_GT(header.top(), field.bottom()); // below the field, not over it
        EXPECT_LE(header.bottom(), picture.top());
        EXPECT_NEAR(header.left(), picture.left(), 0.5);
        EXPECT_LE(header.right(), picture.right() + 0.5);
        EXPECT_LT(picture.width(), full.pictureRect().width()); // the picture's own width, not the column's
        const QRectF count = full.countRect();
        EXPECT_TRUE(header.contains(full.nameRect()));
        EXPECT_TRUE(header.contains(count));
        EXPECT_GE(count.left(), full.nameRect().right());
        const QList<QRectF> icons = full.appIconRects();
        EXPECT_FALSE(icons.isEmpty());
        double previous = count.right();
        for (const QRectF &icon : icons) {
            EXPECT_TRUE(header.contains(icon));
            // Each right after the one before: none stands apart at the far right.
            EXPECT_GT(icon.left(), previous);
            EXPECT_LE(icon.left() - previous, 12.5);
            previous = icon.right();
        }
        return icons.size();
    };
    const qsizetype shown = windows.preview(key(2))->apps.size();
    ASSERT_EQ(shown, apps.size() + 1);
    EXPECT_EQ(checkBlock(), shown);

    // A long name leaves room for fewer icons: those that do not fit are left out.
    rename(2, QStringLiteral("WEEKLY PLANNING WITH THE ACCOUNTS TEAM"));
    // The rename reaches the view later, so the layout is checked again only once the new name is
    // there.
    ASSERT_TRUE(waitFor([&] { return full.desktop() && full.desktop()->displayName().startsWith(u"WEEKLY"); }));
    const qsizetype fitting = checkBlock();
    EXPECT_GT(fitting, 0);
    EXPECT_LT(fitting, shown);
}

TEST_F(FullSizeTileTest, ItFadesInAndFadesOutLettingClicksThroughAsItGoes)
{
    buildWithPictures(3);
    BoardController controller(services(), fakes.displays);
    controller.open();
    BoardSurface &surface = *controller.surfaces().first();
    FullSizeTile &full = *surface.gridView().fullSizeLayer();
    const auto clock = std::make_shared<fake::ManualClock>();
    full.setClock(clock);
    const QPoint corner = full.mapTo(&surface.panel(), QPoint(5, 5));
    // The alpha of a panel pixel at the view's corner, where only the backdrop is drawn: it rises
    // and falls with the fade.
    const auto backdrop = [&] { return qAlpha(surface.panel().grab().toImage().pixel(corner)); };
    const int without = backdrop();

    surface.model().setExpandedKey(key(2));
    EXPECT_TRUE(full.isVisible());
    EXPECT_EQ(full.fade(), 0);
    clock->advance(FullSizeTile::fadeDuration / 2);
    EXPECT_GT(full.fade(), 0.5); // eased out
    EXPECT_LT(full.fade(), 1);
    clock->advance(FullSizeTile::fadeDuration);
    EXPECT_EQ(full.fade(), 1);
    const int shown = backdrop();
    EXPECT_GT(shown, without);

    // The backdrop clicked: gone from under the pointer at once, seen a moment longer.
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), full.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), full.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&full, &down);
    QCoreApplication::sendEvent(&full, &up);
    // The model drops the key on release, while the widget stays visible to fade out. In that time
    // it is transparent to the mouse, so clicks go to what lies beneath.
    EXPECT_FALSE(surface.model().expandedKey());
    EXPECT_TRUE(full.isVisible());
    EXPECT_TRUE(full.testAttribute(Qt::WA_TransparentForMouseEvents));
    clock->advance(FullSizeTile::fadeDuration / 2);
    EXPECT_GT(full.fade(), 0);
    // Fading out is eased the same way: at half time more than half is gone.
    EXPECT_LT(full.fade(), 0.5);
    const int fading = backdrop();
    EXPECT_LT(fading, shown);
    EXPECT_GT(fading, without);
    clock->advance(FullSizeTile::fadeDuration);
    EXPECT_FALSE(full.isVisible());

    // Back again, it takes clicks again.
    surface.model().setExpandedKey(key(1));
    // The attribute set while closing must be cleared here, or the view would be seen but could
    // not be clicked.
    EXPECT_FALSE(full.testAttribute(Qt::WA_TransparentForMouseEvents));
    clock->advance(1.0);
    EXPECT_EQ(full.fade(), 1);
}

// Window previews are not turned on here, unlike in openWithPictures. The green picture is in the
// cache, yet the tile gets no thumbnail and falls back to its badges, which need no picture.
TEST_F(FullSizeTileTest, WithPicturesOffTilesShowTheirAppsAndTheBannerOffersPictures)
{
    buildWithPictures(3);
    greenWindowOnSecondDesktop();
    BoardController controller(services(), fakes.displays);
    controller.open();
    BoardSurface &surface = *controller.surfaces().first();
    surface.gridView().windows().waitForIdle();
    EXPECT_EQ(pictures.captures, 0);
    EXPECT_EQ(surface.gridView().pictureBanner()->kind(), WindowPictureBanner::Kind::turnOn);
    DesktopTileCard *tile = surface.gridView().tileGrid()->card(key(2));
    ASSERT_TRUE(tile && tile->look().preview);
    EXPECT_TRUE(tile->look().preview->thumbnail.isNull());
    EXPECT_EQ(tile->look().preview->apps.size(), 1);
    // The accessible name follows what the tile shows: the desktop's windows with a picture, its
    // apps without one.
    EXPECT_TRUE(tile->pictureItem()->accessibleName().startsWith(QStringLiteral("Apps on Desktop 2")));
}

} // namespace
} // namespace vorlune::app::test
