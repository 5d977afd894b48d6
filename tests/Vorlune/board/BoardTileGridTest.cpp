/*
 * Sends synthetic mouse and key events to the Board's tile grid and checks the outcome in the
 * model, the widgets and the catalog. Tests first build desktops, then open the controller, and
 * only after that fetch tiles and scrollers from its surfaces. Drags go to a tile in grid
 * coordinates, typing goes to the panel, and the model's results give the order to compare with.
 * Tests of motion swap in a manual clock after opening, so an animation can be stopped at exact
 * times. Work that finishes later is awaited with settle() or waitFor().
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardBottomBar.h"
#include "Vorlune/board/BoardSearchField.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/widgets/DesktopTileCard.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/board/WindowPictureBanner.h"
#include "Vorlune/board/BoardDesktopOperations.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/switching/VirtualOverview.h"
#include "platform/fake/ManualClock.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace vorlune::app::test {
namespace {

// press() and gridView() act on the first surface only; a test with two displays has to fetch the
// second surface itself or pass an index to resultKeys().
class BoardTileGridTest : public BoardControllerFixture {
protected:
    void open()
    {
        makeController();
        controller->open();
    }

    // Passing false leads to a reorder that fails, which the test of the failed reorder relies on.
    void useOverview(bool withScreen = true) { useOperations(instantOverviews(withScreen)); }

    // Reads the model rather than the catalog, so during a drag it gives the live order, before
    // anything is saved.
    QStringList resultKeys(int i = 0) const
    {
        QStringList keys;
        for (const Desktop &desktop : controller->surfaces().at(i)->model().results())
            keys << desktop.key;
        return keys;
    }

    // Sends a mouse event to the tile at a point given in the grid's coordinates.
    static void mouse(DesktopTileCard &tile, QEvent::Type type, QPointF gridPoint)
    {
        // The tile's position is read again for each event, since a tile may move between two of
        // them. For a tile at (200, 0), the grid point (250, 40) becomes the local point (50, 40).
        const QPointF local = gridPoint - QPointF(tile.pos());
        // The buttons argument is the state after the event: left is still held during press and
        // move, and nothing is held once it is released.
        QMouseEvent event(type, local, tile.mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&tile, &event);
    }

    // Picks up the tile by its centre and carries it so that its centre lands on each point.
    void drag(DesktopTileCard &tile, const QList<QPointF> &centres, bool release = true)
    {
        const QPointF start = QRectF(tile.geometry()).center();
        mouse(tile, QEvent::MouseButtonPress, start);
        // A first small move separates picking the tile up from carrying it, so the points that
        // follow are handled as part of a drag.
        mouse(tile, QEvent::MouseMove, start + QPointF(12, 0));
        for (const QPointF &centre : centres)
            mouse(tile, QEvent::MouseMove, centre);
        // With release set to false the button stays down, so a test can look at the drag halfway
        // and send further moves itself. Without any centres the release comes at the starting
        // point.
        if (release)
            mouse(tile, QEvent::MouseButtonRelease, centres.isEmpty() ? start : centres.last());
    }

    void press(int key, const QString &text = {})
    {
        // The key goes to the panel and not to the search field, so the Board's own key handling
        // is tested too. sendEvent() returns after delivery, so the model can be checked on the
        // next line.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&controller->surfaces().first()->panel(), &event);
    }

    // The tiles and the scrolling move only when the test moves this clock.
    std::shared_ptr<fake::ManualClock> stepTheGrid()
    {
        auto clock = std::make_shared<fake::ManualClock>();
        // Test and grid share this one clock, which is why advancing it in the test steps the
        // grid.
        grid().setClock(clock);
        return clock;
    }

    // Opens the Board with its grid stepped by the clock given back.
    std::shared_ptr<fake::ManualClock> openStepping()
    {
        open();
        return stepTheGrid();
    }

    DesktopGridView &gridView() const { return controller->surfaces().first()->gridView(); }
};

TEST_F(BoardTileGridTest, DraggingATileReordersLiveAndSavesTheOrderOnRelease)
{
    buildMain(4);
    open();
    const QStringList a_b_c_d{key(1), key(2), key(3), key(4)};
    ASSERT_EQ(resultKeys(), a_b_c_d);
    // The places are measured before the drag, because the tiles change places during it. They
    // serve as fixed slots 0 to 3.
    QList<QPointF> places;
    for (const QString &k : a_b_c_d)
        places << QRectF(grid().card(k)->geometry()).center();
    DesktopTileCard &first = *grid().card(key(1));

    // Carrying tile 1 to slot 2 takes it out of 1, 2, 3, 4 and puts it back after 3, which gives
    // 2, 3, 1, 4. The button stays down, so the ghost can be examined.
    drag(first, {places[2]}, false);
    EXPECT_EQ(grid().dragKey(), key(1));
    EXPECT_TRUE(grid().dragGhost()->isVisible());
    const auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(grid().dragGhost()->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->offset(), QPointF(0, 12));
    // Lifted: 1.04 times the tile, centred under the pointer.
    EXPECT_EQ(grid().dragGhost()->scale(), 1.04);
    EXPECT_EQ(grid().dragGhost()->size(), (QSizeF(first.size()) * 1.04).toSize());
    // The ghost has a whole-pixel size and position, so its centre may be off by rounding; a total
    // of 2 pixels is allowed.
    EXPECT_LE((QRectF(grid().dragGhost()->geometry()).center() - places[2]).manhattanLength(), 2);
    EXPECT_TRUE(first.look().faint);
    EXPECT_EQ(resultKeys(), (QStringList{key(2), key(3), key(1), key(4)}));
    mouse(first, QEvent::MouseMove, places[3]);
    EXPECT_EQ(resultKeys(), (QStringList{key(2), key(3), key(4), key(1)}));
    // Going back to slot 0 must restore the starting order exactly: each move works out the order
    // anew and leaves no trace of the slots passed.
    mouse(first, QEvent::MouseMove, places[0]);
    EXPECT_EQ(resultKeys(), a_b_c_d);
    // The last move settles the result: slot 1 gives 2, 1, 3, 4, and that is what the release must
    // save.
    mouse(first, QEvent::MouseMove, places[1]);
    mouse(first, QEvent::MouseButtonRelease, places[1]);
    EXPECT_FALSE(grid().dragKey());
    EXPECT_FALSE(grid().dragGhost()->isVisible());
    EXPECT_TRUE(controller->isVisible()); // a drag is no click
    QStringList saved;
    // Read from the catalog and not from the model, to show that the order has left the Board and
    // was stored.
    for (const Desktop &desktop : state->catalog().displays().first().desktops)
        saved << desktop.key;
    EXPECT_EQ(saved, (QStringList{key(2), key(1), key(3), key(4)}));
}

TEST_F(BoardTileGridTest, ReleasingWithoutAChangeSavesNothing)
{
    buildMain(3);
    open();
    DesktopTileCard &second = *grid().card(key(2));
    // The tile ends 40 pixels below its own centre, a real drag that still leaves it in its own
    // place among the three.
    drag(second, {QRectF(second.geometry()).center() + QPointF(0, 40)});
    // The log is the witness here: an order equal to the old one could not tell a needless save
    // from none.
    EXPECT_FALSE(std::any_of(logLines.begin(), logLines.end(),
                             [](const QString &line) { return line.contains(QStringLiteral("saving order")); }));
}

TEST_F(BoardTileGridTest, DroppingATileOnAnotherScreensTileLinksThem)
{
    buildTwoDisplays(3, 3);
    // Set before opening, so that the Board comes up with one surface for each of the two
    // displays.
    settings->setBoardOnEveryDisplay(true);
    open();
    ASSERT_EQ(controller->surfaces().size(), 2);
    BoardSurface &right = *controller->surfaces().at(1);
    const QRectF targetFrame = right.model().tileWindowFrames().value(key(103));
    ASSERT_FALSE(targetFrame.isEmpty());
    const QPointF targetGlobal = right.globalPoint(targetFrame.center());
    // The same global point in the left grid's coordinates (far beyond its right edge).
    BoardTileGrid &left = grid(0);
    // Undoes the mapping to global coordinates by taking off the grid's place in its window and
    // the panel's place on the desktop. A target at (2500, 400), with the panel at (0, 0) and the
    // grid at (100, 150), becomes (2400, 250).
    const QPointF inLeftGrid = targetGlobal - QPointF(left.mapTo(left.window(), QPoint(0, 0)))
                               - QPointF(controller->surfaces().at(0)->panelFrame().topLeft());
    DesktopTileCard &tile = *left.card(key(2));
    // The events still go to the left tile although the point lies on the other display, as they
    // do while a widget holds the mouse.
    drag(tile, {inLeftGrid}, false);
    ASSERT_TRUE(right.model().incomingLink());
    EXPECT_EQ(right.model().incomingLink()->targetKey, key(103));
    EXPECT_TRUE(right.gridView().incomingLinkMarker()->isVisible());
    EXPECT_TRUE(qobject_cast<QGraphicsDropShadowEffect *>(right.gridView().incomingLinkMarker()->graphicsEffect()));
    // Only the surface under the pointer offers the link; the one the tile came from must show
    // none.
    EXPECT_FALSE(controller->surfaces().at(0)->model().incomingLink());
    mouse(tile, QEvent::MouseButtonRelease, inLeftGrid);
    EXPECT_FALSE(right.model().incomingLink());
    // Linking replaces the key of a desktop, while its space key stays. Looking desktops up by
    // space key therefore still finds both after the link, and they must now share one key.
    QMap<QString, QString> keyOfSpace;
    for (const Desktop &desktop : state->catalog().allDesktops())
        keyOfSpace.insert(desktop.spaceKey, desktop.key);
    EXPECT_TRUE(keyOfSpace.value(key(2)).startsWith(QStringLiteral("link:")));
    EXPECT_EQ(keyOfSpace.value(key(2)), keyOfSpace.value(key(103)));
}

TEST_F(BoardTileGridTest, ATileOfAnotherPairDoesNotTakeADropAcrossDisplays)
{
    buildTwoDisplays(3, 3);
    const QString pair = linkMailDesktops();
    settings->setBoardOnEveryDisplay(true);
    open();
    ASSERT_EQ(controller->surfaces().size(), 2);
    BoardSurface &right = *controller->surfaces().at(1);
    const QRectF paired = right.model().tileWindowFrames().value(pair);
    ASSERT_FALSE(paired.isEmpty());
    // A copy, so that the checks below do not depend on what the catalog does with its own entry
    // during the call.
    const Desktop dragged = *state->catalog().desktopForKey(key(3));
    // Calls the end of the drag directly, without mouse events. True is expected even though
    // nothing gets linked: the pair keeps its two members, desktop 3 stays single and no toast
    // appears.
    EXPECT_TRUE(controller->dragAcrossEnded(dragged, right.globalPoint(paired.center()), controller->surfaces().at(0)));
    EXPECT_EQ(state->catalog().desktopsWithKey(pair).size(), 2);
    EXPECT_FALSE(state->catalog().desktopForKey(key(3))->isLinked());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(BoardTileGridTest, OnlyTilesInViewCanBeHit)
{
    buildMain(60);
    open();
    // A scroll area's widget is a child of the viewport, and the viewport is a child of the scroll
    // area, hence the two steps up.
    auto *scroller = qobject_cast<QScrollArea *>(grid().parentWidget()->parentWidget());
    ASSERT_NE(scroller, nullptr);
    ASSERT_GT(grid().height(), scroller->viewport()->height());
    BoardSurface &surface = *controller->surfaces().first();
    // The viewport and the last tile are both mapped to the window, since rectangles from
    // different parents could not be compared.
    const QRectF viewport(QPointF(scroller->viewport()->mapTo(grid().window(), QPoint(0, 0))),
                          QSizeF(scroller->viewport()->size()));
    const QRectF last(QPointF(grid().card(key(60))->mapTo(grid().window(), QPoint(0, 0))),
                      QSizeF(grid().card(key(60))->size()));
    // The checks below mean something only if tile 60 really starts out of view.
    ASSERT_FALSE(viewport.intersects(last));
    EXPECT_FALSE(surface.model().tileWindowFrames().contains(key(60)));
    EXPECT_FALSE(surface.tileKey(surface.globalPoint(last.center())));
    // Each frame has to lie wholly inside the viewport, so a tile cut by its edge may not be
    // reported at full size.
    for (const QRectF &frame : surface.model().tileWindowFrames())
        EXPECT_TRUE(viewport.contains(frame));

    // Scrolled to the end, the same tile must become reachable, which shows that the frames follow
    // the scroll position.
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    settle();
    EXPECT_TRUE(surface.model().tileWindowFrames().contains(key(60)));
}

TEST_F(BoardTileGridTest, NoDragWhileAQueryIsTyped)
{
    buildMain(3);
    open();
    controller->surfaces().first()->model().setQuery(QStringLiteral("desk"));
    ASSERT_FALSE(resultKeys().isEmpty());
    DesktopTileCard &tile = *grid().card(resultKeys().first());
    // The move of 300 pixels is far longer than the one that starts a drag elsewhere, so the typed
    // query is what holds it back.
    drag(tile, {QRectF(tile.geometry()).center() + QPointF(300, 0)}, false);
    EXPECT_FALSE(grid().dragKey());
}

} // namespace
} // namespace vorlune::app::test

namespace vorlune::app::test {
namespace {

TEST_F(BoardTileGridTest, ACommittedOrderIsCarriedToTheWindowManagerWhenAskedFor)
{
    // Both settings run in one test, so each round builds its own desktops and controller and
    // clears them at the end.
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        buildMain(3);
        settings->setBoardReorderInOverview(follow);
        open();
        useOverview();
        DesktopTileCard &first = *grid().card(key(1));
        drag(first, {QRectF(grid().card(key(2))->geometry()).center()});
        if (!follow) {
            // Gives a carry that was wrongly started time to show itself before the absence of
            // toasts is checked.
            settle();
            EXPECT_TRUE(controller->isVisible());
            EXPECT_TRUE(toasts.isEmpty());
        } else {
            // Lists the raw space ids in the window manager's order, which is kept apart from the
            // order the Board shows.
            const auto spaceOrder = [&] {
                QList<quint64> order;
                for (const Desktop &desktop : state->catalog().displays().first().desktopsInSpaceOrder())
                    order << desktop.space.id.raw;
                return order;
            };
            // Dropping tile 1 on the place of tile 2 turns 1, 2, 3 into 2, 1, 3. Waiting for
            // isReordering() to end as well keeps the checks below from running in the middle of
            // the job.
            EXPECT_TRUE(waitFor([&] { return spaceOrder() == QList<quint64>{2, 1, 3} && !controller->isReordering(); }))
                << "the window manager's order did not follow";
            // Nothing takes the screen: the Board stays, and an order carried at once needs no word.
            EXPECT_TRUE(controller->isVisible());
            EXPECT_TRUE(toasts.isEmpty()) << toasts.join(" | ").toStdString();
        }
        // The controller goes first, as it works with the other two. The toasts are cleared too,
        // because one left over would break the next round's check for none.
        controller.reset();
        operations.reset();
        state.reset();
        toasts.clear();
    }
}

TEST_F(BoardTileGridTest, AFailedReorderKeepsTheOrderTheWindowManagerHas)
{
    buildMain(3);
    settings->setBoardReorderInOverview(true);
    open();
    // The overview gets no screen, so the drop is accepted on the Board while carrying it to the
    // window manager fails.
    useOverview(false);
    DesktopTileCard &first = *grid().card(key(1));
    drag(first, {QRectF(grid().card(key(2))->geometry()).center()});
    // The toast alone is not enough: the orders may be compared only once the reorder has ended.
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty() && !controller->isReordering(); }));
    EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("The desktop overview did not"))) << toasts.last().toStdString();
    // The tray numbers the desktops as the window manager orders them.
    QStringList listed, inSpaceOrder;
    for (const Desktop &desktop : state->catalog().displays().first().desktops)
        listed << desktop.key;
    for (const Desktop &desktop : state->catalog().displays().first().desktopsInSpaceOrder())
        inSpaceOrder << desktop.key;
    EXPECT_EQ(listed, inSpaceOrder);
    // Tile 1 was dropped on the second place, so finding it first again shows that the dropped
    // order was given up.
    EXPECT_EQ(listed.value(0), key(1));
}

} // namespace
} // namespace vorlune::app::test

namespace vorlune::app::test {
namespace {

// Straight-line distance in pixels, used to tell how far a moving tile still has to go.
double distance(QPoint a, QPoint b)
{
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
}

TEST_F(BoardTileGridTest, TypingSpringsTheTilesToTheirNewPlacesWhileTheKeysActOnTheNewOrder)
{
    buildMain(6);
    // Only these two names start with the letter typed below, so two tiles stay and four leave.
    rename(5, QStringLiteral("Music"));
    rename(6, QStringLiteral("Mixer"));
    const auto clock = openStepping();
    // Noted before typing, because the new target frames are set as soon as the key is handled.
    const QHash<QString, QPoint> from{{key(5), grid().card(key(5))->pos()}, {key(6), grid().card(key(6))->pos()}};

    press(Qt::Key_M, QStringLiteral("m"));
    const QStringList shown = resultKeys();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(grid().isAnimating());
    QHash<QString, QPoint> to;
    for (const QString &k : shown) {
        // targetFrame() is where a tile is heading, while pos() is where it stands. Until the
        // clock advances, the two must differ.
        ASSERT_TRUE(grid().targetFrame(k));
        to.insert(k, grid().targetFrame(k)->topLeft());
        EXPECT_EQ(grid().card(k)->pos(), from[k]) << "a tile sets off from where it was";
        EXPECT_NE(to[k], from[k]);
    }
    EXPECT_EQ(to[shown[0]].y(), to[shown[1]].y());
    EXPECT_LT(to[shown[0]].x(), to[shown[1]].x());
    // The tiles filtered out fade where they were and take no clicks meanwhile.
    const auto departing = [&] {
        QList<DesktopTileCard *> cards;
        for (DesktopTileCard *card : grid().findChildren<DesktopTileCard *>())
            if (card->isVisible() && card != grid().dragGhost() && !shown.contains(card->look().desktop.key))
                cards << card;
        return cards;
    };
    ASSERT_EQ(departing().size(), 4);
    for (DesktopTileCard *card : departing()) {
        EXPECT_EQ(card->fade(), 1);
        EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // After 0.05 seconds the tiles must be strictly between start and target: one that jumped
    // would have no distance left, one that stood still would have all of it.
    clock->advance(0.05);
    for (const QString &k : shown) {
        const QPoint now = grid().card(k)->pos();
        EXPECT_GT(distance(now, to[k]), 0);
        EXPECT_LT(distance(now, to[k]), distance(from[k], to[k]));
    }
    for (DesktopTileCard *card : departing()) {
        EXPECT_GT(card->fade(), 0);
        EXPECT_LT(card->fade(), 1);
    }
    // Mid-flight the selection already walks the new order.
    EXPECT_EQ(controller->surfaces().first()->model().selectedKey(), shown[0]);
    press(Qt::Key_Right);
    EXPECT_EQ(controller->surfaces().first()->model().selectedKey(), shown[1]);

    // One second outlasts the springs and fades. Positions must then match exactly, so no spring
    // may stop a pixel short.
    clock->advance(1.0);
    EXPECT_FALSE(grid().isAnimating());
    for (const QString &k : shown)
        EXPECT_EQ(grid().card(k)->pos(), to[k]);
    EXPECT_TRUE(departing().isEmpty());
}

TEST_F(BoardTileGridTest, TilesLetInAgainFadeInAlreadyDrawnAndOneGoingMidFadeTurnsBack)
{
    buildMain(4);
    rename(3, QStringLiteral("Mail"));
    const auto clock = openStepping();
    QWidget &panel = controller->surfaces().first()->panel();
    // Keeps the pointer, to prove later that the grid hid this card and brought it back instead of
    // making a new one.
    DesktopTileCard *first = grid().card(key(1));

    press(Qt::Key_M, QStringLiteral("m"));
    clock->advance(1.0);
    ASSERT_EQ(resultKeys(), QStringList{key(3)});
    ASSERT_FALSE(first->isVisible());

    press(Qt::Key_Backspace);
    EXPECT_EQ(grid().card(key(1)), first) << "the same tile comes back";
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->fade(), 0);
    // Clicks are accepted from the start of the fade in, although the tile is still invisible;
    // only tiles on their way out ignore the mouse.
    EXPECT_FALSE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
    clock->advance(0.05);
    const double halfway = first->fade();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 1);
    // Grabbing paints the panel, which brings the tile's picture up to date before its render
    // count is noted. Later grabs at other fades must leave that count alone.
    panel.grab();
    const int renders = first->renders();
    clock->advance(0.05);
    panel.grab();
    clock->advance(1.0);
    EXPECT_EQ(first->fade(), 1);
    panel.grab();
    EXPECT_EQ(first->renders(), renders) << "fading and moving draw nothing afresh";

    // Typed and taken back before the fade is over: it turns back from where it was.
    press(Qt::Key_M, QStringLiteral("m"));
    clock->advance(0.05);
    const double faded = first->fade();
    const QPoint at = first->pos();
    EXPECT_LT(faded, 1);
    press(Qt::Key_Backspace);
    // No time has passed since the key, so a fade that started over from 0 or 1 would show up here
    // as a jump.
    EXPECT_EQ(first->fade(), faded);
    EXPECT_EQ(first->pos(), at);
    clock->advance(1.0);
    EXPECT_EQ(first->fade(), 1);
    EXPECT_EQ(first->geometry(), grid().targetFrame(key(1)));
}

TEST_F(BoardTileGridTest, TheLinkWithBadgeFadesInAndOut)
{
    buildMain(2);
    open();
    const auto clock = stepTheGrid();
    BoardModel &model = controller->surfaces().first()->model();
    DesktopTileCard &tile = *grid().card(key(2));
    BoardModel::IncomingLink link;
    link.desktop = *state->catalog().desktopForKey(key(1));
    link.targetKey = key(2);
    model.setIncomingLink(link);
    // showsBadge() tells what is wanted and changes at once; badgeOpacity() follows with the
    // clock. The two therefore disagree at the start of each fade.
    EXPECT_TRUE(tile.showsBadge());
    EXPECT_EQ(tile.badgeOpacity(), 0);
    clock->advance(0.05);
    EXPECT_GT(tile.badgeOpacity(), 0);
    EXPECT_LT(tile.badgeOpacity(), 1);
    clock->advance(1.0);
    EXPECT_EQ(tile.badgeOpacity(), 1);

    model.setIncomingLink(std::nullopt);
    EXPECT_FALSE(tile.showsBadge());
    EXPECT_EQ(tile.badgeOpacity(), 1) << "still seen while it fades";
    clock->advance(0.05);
    EXPECT_LT(tile.badgeOpacity(), 1);
    clock->advance(1.0);
    EXPECT_EQ(tile.badgeOpacity(), 0);
}

TEST_F(BoardTileGridTest, ReturnWhileTheTilesStillMoveSwitchesToTheBestMatch)
{
    buildMain(6);
    rename(4, QStringLiteral("Music"));
    // The clock given back is left unused on purpose: as it never advances, the tiles are still in
    // flight when Return arrives.
    openStepping();
    press(Qt::Key_M, QStringLiteral("m"));
    press(Qt::Key_U, QStringLiteral("u"));
    ASSERT_TRUE(grid().isAnimating());
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(controller->isVisible());
    // The Board hides at once, but the switch lands later and has to be waited for.
    ASSERT_TRUE(waitFor([&] { return !engine->landed.isEmpty(); }));
    EXPECT_EQ(engine->landed, QList<quint64>{4});
}

TEST_F(BoardTileGridTest, ResizingTheTilesOrAWindowPlacesThemWithoutMotion)
{
    buildMain(4);
    openStepping();
    settings->setBoardTileWidth(240);
    settle();
    // The clock has not advanced, so tiles already at their targets must have been placed directly
    // and not by a spring.
    EXPECT_FALSE(grid().isAnimating());
    for (const QString &k : resultKeys()) {
        EXPECT_EQ(grid().card(k)->geometry(), grid().targetFrame(k));
        EXPECT_EQ(grid().card(k)->width(), 240);
    }
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // The widget becomes the parent, yet the tests create counters on the stack. A counter must
    // therefore go out of scope before its widget, which would otherwise delete it as a child.
    explicit PaintCounter(QWidget &widget) : QObject(&widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, so counting does not keep it from painting.
        return false;
    }
};

TEST_F(BoardTileGridTest, TypingThatKeepsTheTilesAndTheirOrderMovesNothingAndDrawsNoTileAfresh)
{
    buildMain(3);
    // All three names match both "m" and "ma", so the results and their order stay the same with
    // each key.
    for (const quint64 id : {1, 2, 3})
        rename(id, QStringLiteral("Mail %1").arg(id));
    const auto clock = openStepping();
    // Typing selects the best match: here the first tile, in view already.
    press(Qt::Key_Right);
    clock->advance(1.0);
    ASSERT_EQ(controller->surfaces().first()->model().selectedKey(), key(2));
    const QStringList before = resultKeys();
    QHash<QString, QRect> frames;
    for (const QString &k : before)
        frames.insert(k, grid().card(k)->geometry());
    controller->surfaces().first()->panel().grab();
    // Tile 3 is watched because the selection goes from tile 2 to tile 1: those two may be drawn
    // again, while the third has no reason to be.
    const int renders = grid().card(key(3))->renders();

    for (const auto &[pressed, text] : {std::pair(Qt::Key_M, QStringLiteral("m")), std::pair(Qt::Key_A, QStringLiteral("a"))}) {
        press(pressed, text);
        SCOPED_TRACE(text.toStdString());
        ASSERT_EQ(resultKeys(), before);
        EXPECT_EQ(controller->surfaces().first()->model().selectedKey(), key(1));
        EXPECT_FALSE(grid().isAnimating()) << "no spring, fade or scroll set going";
        for (const QString &k : before) {
            EXPECT_EQ(grid().card(k)->geometry(), frames[k]);
            EXPECT_EQ(grid().card(k)->fade(), 1);
        }
    }
    controller->surfaces().first()->panel().grab();
    EXPECT_EQ(grid().card(key(3))->renders(), renders) << "a tile that neither moves nor changes is not drawn again";
}

TEST_F(BoardTileGridTest, TheTileAreaKeepsItsWidthAndShowsTheScrollBarOnlyWhileThereIsSomethingToScroll)
{
    buildMain(40);
    rename(40, QStringLiteral("Music"));
    openStepping();
    DesktopGridView &view = gridView();
    QScrollArea &scroller = *view.tileScroller();
    QScrollBar &bar = *scroller.verticalScrollBar();
    const QRect viewport = scroller.viewport()->geometry();
    const int gridWidth = grid().width();
    // Room for the bar on both sides: the tiles are centred in the scroller.
    EXPECT_EQ(viewport.left(), scroller.width() - 1 - viewport.right());
    ASSERT_GT(bar.maximum(), 0);
    EXPECT_TRUE(bar.isVisibleTo(&scroller));

    // Narrowing, widening and narrowing again catches a width that is lost or gained only when the
    // bar comes back.
    for (const bool narrowed : {true, false, true}) {
        SCOPED_TRACE(narrowed);
        if (narrowed)
            press(Qt::Key_M, QStringLiteral("m"));
        else
            press(Qt::Key_Backspace);
        settle();
        ASSERT_EQ(resultKeys().size(), narrowed ? 1 : 40);
        EXPECT_EQ(bar.isVisibleTo(&scroller), !narrowed);
        EXPECT_EQ(scroller.viewport()->geometry(), viewport) << "typing changes no control's size";
        EXPECT_EQ(grid().width(), gridWidth);
    }
}

// The style's own bar is a light groove with a light handle, a bright stripe on the dark Board.
TEST_F(BoardTileGridTest, TheScrollBarIsAThinLightThumbOnTheBoardsDarkWithoutAGroove)
{
    buildMain(40);
    openStepping();
    QWidget &panel = controller->surfaces().first()->panel();
    QScrollBar &bar = *gridView().tileScroller()->verticalScrollBar();
    QCoreApplication::processEvents(); // the bar is laid out once it shows
    ASSERT_TRUE(bar.isVisibleTo(&panel));
    ASSERT_EQ(bar.value(), 0);
    EXPECT_LE(bar.width(), 12);
    // The whole panel is grabbed and not the bar alone, so that the Board shows through where the
    // bar draws nothing.
    const QImage drawn = panel.grab().toImage();
    const QPoint origin = bar.mapTo(&panel, QPoint(0, 0));
    // Samples the middle column of the bar at a height given from its top, as a grey value from 0
    // to 255.
    const auto lightness = [&](int y) { return qGray(drawn.pixel(origin + QPoint(bar.width() / 2, y))); };
    // The thumb stands at the top, the rest of the bar shows the Board behind it.
    const int thumb = lightness(20);
    const int track = lightness(bar.height() - 20);
    // Taken 4 pixels to the left of the bar at the same height as the track sample, so a
    // background that varies from top to bottom does not disturb the comparison.
    const int besideTheBar = qGray(drawn.pixel(origin + QPoint(-4, bar.height() - 20)));
    EXPECT_LT(track, 80) << "the groove is drawn light";
    EXPECT_NEAR(track, besideTheBar, 12) << "the groove is drawn apart from the Board";
    EXPECT_GT(thumb, track + 30) << "the thumb does not stand out on the dark";
}

TEST_F(BoardTileGridTest, AKeystrokeRepaintsNeitherTheBottomBarNorTheSettingsButtonNorTheBanner)
{
    buildMain(4);
    rename(3, QStringLiteral("Mail"));
    openStepping();
    DesktopGridView &view = gridView();
    // The paints that come with opening have to be over before the counters are attached, or they
    // would be counted as caused by typing.
    settle();
    PaintCounter bar(*view.bottomBar());
    PaintCounter gear(*view.settingsButton());
    PaintCounter banner(*view.pictureBanner());
    PaintCounter search(*view.searchField());

    press(Qt::Key_M, QStringLiteral("m"));
    // The search field is the control: once it has painted, the paint events of this keystroke
    // have been delivered and the zeros below carry weight.
    ASSERT_TRUE(waitFor([&] { return search.paints > 0; })) << "the typed text is drawn";
    press(Qt::Key_Backspace);
    settle();
    EXPECT_EQ(bar.paints, 0);
    EXPECT_EQ(gear.paints, 0);
    EXPECT_EQ(banner.paints, 0);
}

TEST_F(BoardTileGridTest, TheSelectedTileEasesToTheMiddleOfTheScroller)
{
    buildMain(60);
    open();
    const auto clock = stepTheGrid();
    QScrollBar *bar = controller->surfaces().first()->gridView().tileScroller()->verticalScrollBar();
    const int visible = controller->surfaces().first()->gridView().tileScroller()->viewport()->height();
    BoardModel &model = controller->surfaces().first()->model();
    ASSERT_EQ(bar->value(), 0);
    ASSERT_GT(bar->maximum(), 0);

    // Tile 31 can be centred, tile 60 runs into the end of the scroll range and tile 1 into its
    // start.
    for (const quint64 id : {quint64(31), quint64(60), quint64(1)}) {
        SCOPED_TRACE(id);
        const int from = bar->value();
        // The scroll value that puts the tile's centre at half the visible height. With 600
        // visible, a centre at 1500 gives 1200, while one at 100 gives -200, which is clamped to
        // 0.
        const int middle = grid().targetFrame(key(id))->center().y() - visible / 2;
        const int to = std::clamp(middle, 0, bar->maximum());
        model.setSelectedKey(key(id));
        EXPECT_EQ(bar->value(), from) << "no jump";
        clock->advance(0.05);
        EXPECT_NE(bar->value(), from);
        EXPECT_NE(bar->value(), to);
        // Eased out: more than half the way in the first half of the time.
        EXPECT_GT(std::abs(bar->value() - from), std::abs(to - from) / 2);
        // 0.15 seconds in all must be enough to arrive, and isAnimating() has to cover the
        // scrolling as well as the tiles.
        clock->advance(0.1);
        EXPECT_EQ(bar->value(), to);
        EXPECT_FALSE(grid().isAnimating());
    }
    model.setSelectedKey(std::nullopt);
    clock->advance(0.2);
    EXPECT_EQ(bar->value(), 0);

    // Under a carried window the selection follows the pointer; the tiles hold still.
    model.setDropMode(true);
    // Tile 31 made the bar scroll in the first round above; in drop mode the same selection must
    // leave it where it is.
    model.setSelectedKey(key(31));
    clock->advance(0.2);
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
} // namespace vorlune::app::test
