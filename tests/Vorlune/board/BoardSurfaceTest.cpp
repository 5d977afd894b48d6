/*
 * Shows real Board surfaces over the fake displays and checks what they draw and how they react. A
 * test arranges desktops and settings first, then opens a controller, which creates a surface for
 * each display it covers. From a surface the tests reach the panel, the model with its tile frames
 * and highlight, and the grid with its cards. With the Board on both displays, the surfaces also
 * affect one another: hovering on one lights a tile on the other.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/widgets/DesktopTileCard.h"
#include "Vorlune/board/BoardController.h"

#include <QEnterEvent>
#include <QImage>
#include <QSet>

namespace vorlune::app::test {
namespace {

// Adds nothing to BoardTest. The controllers are locals of the test bodies, so they are destroyed
// before TearDown() runs.
class BoardSurfaceTest : public BoardTest {};

TEST_F(BoardSurfaceTest, BoardWithNamedDesktopsDrawsEveryTile)
{
    buildMain(4);
    rename(1, QStringLiteral("Mail"));
    rename(2, QStringLiteral("Code"));
    rename(3, QStringLiteral("Music"));
    rename(4, QStringLiteral("Design"));
    // Set before the controller opens, because the panel takes its size from the display's frame
    // and the image size is compared with it below.
    fakes.displays.monitors.first().frame = QRect(0, 0, 1600, 900);
    BoardController controller(services(), fakes.displays);
    controller.open();
    ASSERT_EQ(controller.surfaces().size(), 1);
    BoardSurface &surface = *controller.surfaces().first();
    const QImage image = surface.panel().grab().toImage();
    ASSERT_EQ(image.size(), fakes.displays.monitors.first().frame.size());

    // Each tile's picture carries its desktop's colour, so the drawing is far from one flat fill.
    QSet<QRgb> colours;
    // Sampling every seventh pixel is enough and keeps the set small: 229 columns by 129 rows,
    // about 29,500 samples for 1600 by 900.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 50);
    for (DesktopTileCard *tile : surface.gridView().tileGrid()->cardsInOrder()) {
        // The card's picture rectangle is in its own coordinates, while the image is in the
        // panel's, so the centre is mapped before the pixel is read. Pixel (2, 2) lies in the
        // corner, outside the tiles, and serves as the background.
        const QPoint centre = tile->mapTo(&surface.panel(), tile->pictureRect().center().toPoint());
        EXPECT_NE(image.pixel(centre), image.pixel(2, 2)) << tile->look().desktop.displayName().toStdString();
    }
    // Setting this variable to a file path keeps the drawn image for inspection; without it
    // nothing is written.
    if (const QString path = qEnvironmentVariable("VORLUNE_BOARD_SNAPSHOT"); !path.isEmpty())
        image.save(path);
}

// Before each showing the Board asks whether a compositor runs and has its panel
// made ready to cover the screen; a panel already shown is left as it is.
TEST_F(BoardSurfaceTest, EachShowingAsksForACompositorAndPreparesThePanel)
{
    buildMain(2);
    bool compositing = false;
    QList<QWidget *> prepared;
    BoardServices withSeams = services();
    // The callback captures the flag by reference, so the test can change the answer between two
    // showings of the same controller.
    withSeams.isCompositing = [&] { return compositing; };
    withSeams.prepareToMap = [&](QWidget &panel) { prepared.append(&panel); };
    BoardController controller(withSeams, fakes.displays);
    controller.open();
    ASSERT_EQ(controller.surfaces().size(), 1);
    BoardSurface &surface = *controller.surfaces().first();
    EXPECT_EQ(prepared, QList<QWidget *>{&surface.panel()});
    // Nothing would show through: the panel is drawn opaque.
    EXPECT_FALSE(surface.panel().testAttribute(Qt::WA_TranslucentBackground));
    // The panel is already up, so this second show must not prepare it again and the count stays
    // at 1.
    surface.show(true);
    EXPECT_EQ(prepared.size(), 1);

    controller.close();
    // Changed while the Board is closed, so the next showing has to ask again. The count goes from
    // 1 to 2, and the panel of the same surface turns translucent, so the surface must outlive a
    // close.
    compositing = true;
    controller.open();
    EXPECT_EQ(prepared.size(), 2);
    EXPECT_TRUE(surface.panel().testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(BoardSurfaceTest, PointsConvertBetweenPanelAndGlobalCoordinates)
{
    buildTwoDisplays(2, 2);
    // Needed before open(): the test expects a surface for both displays, and the second one is
    // the display on the right.
    settings->setBoardOnEveryDisplay(true);
    BoardController controller(services(), fakes.displays);
    controller.open();
    ASSERT_EQ(controller.surfaces().size(), 2);
    BoardSurface &right = *controller.surfaces().at(1);
    // The right display starts at x = 1000, so panel point (10, 20) is global (1010, 20).
    // Converting there and back must return the starting point.
    EXPECT_EQ(right.globalPoint(QPointF(10, 20)), QPointF(1010, 20));
    EXPECT_EQ(right.windowPoint(right.globalPoint(QPointF(33, 44))), QPointF(33, 44));
    const QRectF frame = right.model().tileWindowFrames().value(key(102));
    ASSERT_FALSE(frame.isEmpty());
    // Tile frames are kept in panel coordinates and tileKey() takes a global point, hence the
    // conversion. Global (1002, 2) is panel (2, 2), a corner without a tile, so it yields no key.
    EXPECT_EQ(right.tileKey(right.globalPoint(frame.center())), key(102));
    EXPECT_EQ(right.tileKey(QPointF(1002, 2)), std::nullopt);
}

TEST_F(BoardSurfaceTest, HoveringALinkedTileLightsItsTwinOnTheOtherScreen)
{
    buildTwoDisplays(3, 3);
    // Both linked desktops are shown under this one link key, so the same key finds the card on
    // either surface.
    const QString link = linkMailDesktops();
    settings->setBoardOnEveryDisplay(true);
    BoardController controller(services(), fakes.displays);
    controller.open();
    ASSERT_EQ(controller.surfaces().size(), 2);
    BoardSurface &left = *controller.surfaces().at(0);
    BoardSurface &right = *controller.surfaces().at(1);
    DesktopTileCard *tile = left.gridView().tileGrid()->card(link);
    ASSERT_NE(tile, nullptr);
    // The enter event is sent by hand, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(tile, &enter);
    // The highlight goes to the other surface's model and not to the hovered one, which stays
    // without a key. The twin's tooltip names the display where its partner is.
    EXPECT_EQ(right.model().highlightKey(), link);
    EXPECT_EQ(left.model().highlightKey(), std::nullopt);
    DesktopTileCard *twin = right.gridView().tileGrid()->card(link);
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->look().highlighted);
    EXPECT_EQ(twin->look().linkTooltip, QStringLiteral("Also on Left"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tile, &leave);
    // Leaving the tile must clear the highlight on the other screen, or the twin would stay lit.
    EXPECT_EQ(right.model().highlightKey(), std::nullopt);
}

TEST_F(BoardSurfaceTest, TenthTileHasNoJumpNumber)
{
    // Eleven desktops put two tiles past the last single digit. Index 0 shows 1, index 8 shows 9,
    // and index 9 has no number.
    buildMain(11);
    BoardController controller(services(), fakes.displays);
    controller.open();
    const auto tiles = controller.surfaces().first()->gridView().tileGrid()->cardsInOrder();
    ASSERT_EQ(tiles.size(), 11);
    EXPECT_EQ(tiles[0]->look().number, 1);
    EXPECT_EQ(tiles[8]->look().number, 9);
    EXPECT_EQ(tiles[9]->look().number, std::nullopt);
    // Tiles never overlap, and rows wrap at the model's column count.
    EXPECT_FALSE(tiles[0]->geometry().intersects(tiles[1]->geometry()));
    const int columns = controller.surfaces().first()->model().gridColumns();
    // With n columns, indexes 0 to n - 1 fill the first row, so index n is the first tile of the
    // second. The eleven tiles must outnumber the columns for that index to exist.
    EXPECT_GT(tiles[columns]->y(), tiles[0]->y());
}

} // namespace
} // namespace vorlune::app::test
