#include "Vorlune/overlays/SwitchOverlayView.h"
#include "Vorlune/widgets/DesktopGlyph.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

const QSizeF panelSize(760, 240);

Desktop desktopWith(std::optional<DesktopRecord> record, int number = 4)
{
    const Space space{SpaceId{7}, QStringLiteral("S7"), SpaceKind::user, number - 1, std::nullopt, std::nullopt};
    return Desktop(QStringLiteral("S7"), std::nullopt, space, DisplayId::main(), std::move(record), true, number);
}

DesktopRecord record(const QString &name, std::optional<QString> icon = std::nullopt,
                     std::optional<QString> color = std::nullopt)
{
    return DesktopRecord{name, {}, icon, color, false, {}, std::nullopt};
}

TEST(SwitchOverlayViewTest, RowsFollowMarksAndNote)
{
    const Desktop desktop = desktopWith(record("Mail"));
    const QList<DisplayMark> marks{{"Built-in", true}, {"Studio", false}};
    const SwitchOverlayLayout plain = SwitchOverlayLayout::of({desktop, {}, std::nullopt}, panelSize);
    const SwitchOverlayLayout linked = SwitchOverlayLayout::of({desktop, marks, std::nullopt}, panelSize);
    const SwitchOverlayLayout unsettled =
        SwitchOverlayLayout::of({desktop, marks, QStringLiteral("Studio left for Desktop 3")}, panelSize);
    EXPECT_EQ(plain.rowCount(), 1);
    EXPECT_EQ(linked.rowCount(), 2);
    EXPECT_EQ(unsettled.rowCount(), 3);
    EXPECT_EQ(plain.nameText, "Mail");

    ASSERT_EQ(unsettled.marks.size(), 2);
    EXPECT_EQ(unsettled.marks[0].text, "Built-in");
    EXPECT_TRUE(unsettled.marks[0].landed);
    EXPECT_EQ(unsettled.marks[1].text, "Studio");
    EXPECT_FALSE(unsettled.marks[1].landed);
    EXPECT_LT(unsettled.marks[0].dot.left(), unsettled.marks[1].dot.left());
    EXPECT_LT(linked.name.bottom(), linked.marks[0].dot.top());
    EXPECT_LT(unsettled.marks[0].label.bottom(), unsettled.note.top());

    // The card hugs its content and sits in the middle of the panel.
    EXPECT_LT(plain.card.width(), 400);
    EXPECT_NEAR(plain.card.center().x(), panelSize.width() / 2, 0.5);
    EXPECT_NEAR(plain.card.center().y(), panelSize.height() / 2, 0.5);
    EXPECT_GT(unsettled.card.height(), linked.card.height());
}

TEST(SwitchOverlayViewTest, LongTextsAreCutAndTheCardStaysInsideThePanel)
{
    const QString longName = QStringLiteral("A desktop name far too long to fit on a single line of the card ever");
    const QString longNote = QString(QStringLiteral("Studio left for another desktop. ")).repeated(12);
    const SwitchOverlayLayout layout = SwitchOverlayLayout::of(
        {desktopWith(record(longName, QStringLiteral("star"))), {{"Built-in", true}}, longNote}, panelSize);
    EXPECT_TRUE(layout.nameText.endsWith(QChar(0x2026)));
    EXPECT_FALSE(layout.nameText.contains(u'\n'));
    ASSERT_EQ(layout.noteLines.size(), 2);
    EXPECT_TRUE(layout.noteLines[1].endsWith(QChar(0x2026)));
    EXPECT_GE(layout.card.left(), 0);
    EXPECT_LE(layout.card.right(), panelSize.width());
    EXPECT_LE(layout.name.right(), layout.card.right());
}

// The region of each paint event a widget gets.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget &widget) : QObject(&widget) { widget.installEventFilter(this); }
    QList<QRegion> paints;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            paints.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

// Runs the event loop until `recorder` saw a paint, or a few seconds passed.
bool waitForPaint(const PaintRecorder &recorder)
{
    QElapsedTimer waited;
    waited.start();
    while (recorder.paints.isEmpty() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !recorder.paints.isEmpty();
}

// A card that changes while shown draws its old and new place again, not the whole
// see-through panel around it; the same card again draws nothing.
TEST(SwitchOverlayHostTest, ANewCardRepaintsOnlyWhereTheCardsAreAndTheSameCardNothing)
{
    QWidget panel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    panel.setAttribute(Qt::WA_TranslucentBackground);
    panel.resize(panelSize.toSize());
    auto *host = new SwitchOverlayHost(&panel);
    host->resize(panelSize.toSize());
    const SwitchOverlayView first{desktopWith(record(QStringLiteral("Mail"))), {}, std::nullopt};
    host->setView(first);
    PaintRecorder recorder(*host);
    panel.show();
    ASSERT_TRUE(waitForPaint(recorder));

    const SwitchOverlayView second{desktopWith(record(QStringLiteral("Music and films")), 5), {}, std::nullopt};
    const QRectF before = host->cardLayout().card;
    recorder.paints.clear();
    host->setView(second);
    ASSERT_TRUE(waitForPaint(recorder));
    const QRect drawn = recorder.paints.first().boundingRect();
    EXPECT_TRUE(drawn.contains(before.united(host->cardLayout().card).toAlignedRect()));
    EXPECT_LT(drawn.width() * drawn.height(), host->width() * host->height() / 2) << "the panel around the card is left as it is";

    // A corner marked by hand shows what else the same card left to draw: nothing.
    recorder.paints.clear();
    host->setView(second);
    host->update(QRect(0, 0, 1, 1));
    ASSERT_TRUE(waitForPaint(recorder));
    EXPECT_EQ(recorder.paints.first(), QRegion(0, 0, 1, 1));
}

// Each showing asks whether a compositor runs; a card changed while shown goes by
// that answer. Without one, the panel is cut to the card.
TEST(SwitchOverlayHostTest, EachShowingAsksForACompositorAndACardChangedWhileShownDoesNot)
{
    int asked = 0;
    bool compositing = false;
    CompositorCheck compositor([&] {
        ++asked;
        return compositing;
    });
    QWidget panel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    panel.setAttribute(Qt::WA_TranslucentBackground);
    panel.resize(panelSize.toSize());
    auto *host = new SwitchOverlayHost(&panel, compositor);
    host->resize(panelSize.toSize());
    host->setView(SwitchOverlayView{desktopWith(record(QStringLiteral("Mail"))), {}, std::nullopt});
    EXPECT_EQ(asked, 0);
    panel.show();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(panel.mask().contains(host->cardLayout().card.center().toPoint()));
    EXPECT_FALSE(panel.mask().contains(QPoint(1, 1)));

    host->setView(SwitchOverlayView{desktopWith(record(QStringLiteral("Music and films")), 5), {}, std::nullopt});
    EXPECT_EQ(asked, 1);
    const QRectF wider = host->cardLayout().card;
    EXPECT_TRUE(panel.mask().contains(QPointF(wider.left() + 4, wider.center().y()).toPoint()));

    compositing = true;
    panel.hide();
    panel.show();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(panel.mask().isEmpty());
}

// The card's shadow and fill are drawn once for each size and kept: a card shown
// again after cards of other sizes looks as it did.
TEST(SwitchOverlayHostTest, ACardShownAgainAfterOthersLooksTheSame)
{
    SwitchOverlayHost host;
    host.resize(panelSize.toSize());
    const auto drawn = [&](const QString &name, int number) {
        host.setView(SwitchOverlayView{desktopWith(record(name), number), {}, std::nullopt});
        return host.grab().toImage();
    };
    const QImage mail = drawn(QStringLiteral("Mail"), 2);
    const QImage films = drawn(QStringLiteral("Music and films"), 5);
    EXPECT_NE(films, mail);
    EXPECT_EQ(drawn(QStringLiteral("Mail"), 2), mail);
    EXPECT_EQ(drawn(QStringLiteral("Music and films"), 5), films);
}

// The card marks the desktop as its Board tile does: the icon and colour its name
// gives, or the ones chosen for it, else its number.
TEST(SwitchOverlayHostTest, TheCardShowsTheDesktopsMarkAsTheBoardDrawsIt)
{
    const struct {
        const char *what;
        std::optional<DesktopRecord> record;
    } cases[] = {
        {"unnamed", std::nullopt},
        {"named, nothing chosen", record(QStringLiteral("Web design"))},
        {"a chosen icon", record(QStringLiteral("Mail"), QStringLiteral("house"))},
        {"a chosen colour", record(QStringLiteral("Mail"), std::nullopt, QStringLiteral("#FF0000"))},
    };
    SwitchOverlayHost host;
    host.resize(panelSize.toSize());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Desktop desktop = desktopWith(c.record);
        host.setView(SwitchOverlayView{desktop, {}, std::nullopt});
        const SwitchOverlayLayout &layout = host.cardLayout();
        EXPECT_EQ(layout.glyph.size(), QSizeF(SwitchOverlayLayout::glyphSize, SwitchOverlayLayout::glyphSize));
        EXPECT_LT(layout.glyph.right(), layout.name.left());
        EXPECT_TRUE(layout.card.contains(layout.glyph));

        // The Board's drawing of the mark on the card's fill, where the card has it.
        const QImage drawn = host.grab().toImage();
        QImage board(drawn.size(), drawn.format());
        board.fill(drawn.pixel(QPointF(layout.glyph.right() + SwitchOverlayLayout::glyphSpacing / 2,
                                       layout.glyph.center().y())
                                   .toPoint()));
        QPainter painter(&board);
        painter.setRenderHint(QPainter::Antialiasing);
        DesktopGlyph::paint(painter, layout.glyph, desktop, SwitchOverlayLayout::glyphSize);
        painter.end();
        const QRect mark = layout.glyph.toAlignedRect();
        EXPECT_EQ(drawn.copy(mark), board.copy(mark));
    }
}

// Layouts are kept for the cards switched between: each one shown again, or on a
// panel of another size, is laid out as it would be afresh.
TEST(SwitchOverlayHostTest, AKeptLayoutIsTheOneItsViewAndPanelSizeGive)
{
    SwitchOverlayHost host;
    host.resize(panelSize.toSize());
    const SwitchOverlayView mail{desktopWith(record(QStringLiteral("Mail"))), {}, std::nullopt};
    const SwitchOverlayView landed{desktopWith(record(QStringLiteral("Mail"))), {{QStringLiteral("Left"), true}},
                                   std::nullopt};
    const SwitchOverlayView stray{desktopWith(record(QStringLiteral("Mail"))), {{QStringLiteral("Left"), false}},
                                  QStringLiteral("Left stayed on Desktop 2")};
    for (const SwitchOverlayView &view : {mail, landed, stray, mail, stray, landed}) {
        host.setView(view);
        EXPECT_EQ(host.cardLayout(), SwitchOverlayLayout::of(view, host.size()));
    }
    host.resize(QSize(420, 200));
    for (const SwitchOverlayView &view : {mail, stray}) {
        host.setView(view);
        EXPECT_EQ(host.cardLayout(), SwitchOverlayLayout::of(view, QSizeF(420, 200)));
    }
}

} // namespace
