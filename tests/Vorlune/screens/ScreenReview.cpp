/*
 * Measures a live window and collects, as lines of text, where its texts are cut, its widgets
 * overlap or a screen reader gets no name. The review() pass saves a picture, checks the title
 * bar, walks the visible widget tree and then renders the window onto a device that records texts
 * instead of drawing them, which catches what custom widgets paint by hand. The reviewToggles()
 * pass is separate: it works the window's toggles through their accessible actions and compares
 * what is stored after each. Both add to m_findings; findings about a live widget first pass the
 * allowed() list. Since sizes come from real geometry and hidden children are skipped, the window
 * has to be shown and laid out beforehand.
 */
#include "Vorlune/screens/ScreenReview.h"

#include "Vorlune/widgets/DesktopTileCard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QBarCategoryAxis>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QHelpEvent>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace vorlune::test {

namespace {

// Room for the window manager's buttons beside a window's title.
constexpr int titleBarButtons = 96;
// The space a chart keeps around an axis title or label.
constexpr int axisPadding = 12;
// Characters of its own content an editable field shows at least.
constexpr int fieldCharacters = 12;

// Names a widget in a finding by class, object name and text, such as QLabel#title "Mail". An
// empty line edit is told by its placeholder, and a widget with no text by class and object name
// alone.
QString describe(const QWidget &widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        text = button->text();
    else if (const auto *picker = qobject_cast<const QComboBox *>(&widget))
        text = picker->currentText();
    else if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        text = field->text().isEmpty() ? field->placeholderText() : field->text();
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty())
        name += QLatin1Char('#') + widget.objectName();
    // Folds line breaks and runs of spaces into single spaces, so that a finding stays on one
    // line. This comes before the cut, so the 60 characters kept are counted on the folded text.
    text = text.simplified();
    if (text.size() > 60)
        text = text.left(60) + QStringLiteral("[…]");
    return text.isEmpty() ? name : name + QStringLiteral(" \"") + text + QLatin1Char('"');
}

// What a screen reader says a widget is called.
QString accessibleName(QWidget &widget)
{
    // The interface belongs to Qt's accessibility cache, so it is not deleted here. A widget
    // without one and a name made only of spaces both come out empty, which walk() reports for
    // controls.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// Whether a screen reader offers the user to act on the widget: press, toggle, type,
// slide or pick. Each needs a name to be told apart.
bool isControl(QWidget &widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&widget);
    if (!face)
        return false;
    // The role decides, not the class: a custom widget that presents itself as a button or slider
    // is held to the same rule as a stock one.
    switch (face->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::PageTab:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

// A switch or check box on its own: a toggle of one of a set of choices is refused.
bool isToggle(const QAbstractButton &button)
{
    // An exclusive choice stays on when it is pressed again, so the on and off round trips of
    // reviewToggles() could not work on it. Hidden and disabled buttons are left out because a
    // user cannot toggle them either.
    return button.isCheckable() && !button.autoExclusive() && !(button.group() && button.group()->exclusive()) &&
           button.isVisible() && button.isEnabled();
}

// Toggles as a screen reader does; false when the button offers no such action.
bool toggleAsScreenReader(QAbstractButton &button)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&button);
    QAccessibleActionInterface *actions = face ? face->actionInterface() : nullptr;
    // Without this check a missing toggle action would look like a toggle that stored nothing; the
    // false result lets the caller report the real cause.
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::toggleAction());
    return true;
}

// Lets queued refreshes and writes run.
void settleEvents()
{
    // Work done in one round may post more, hence several rounds. Deferred deletes are sent by
    // hand because processEvents() leaves them waiting here. Widgets replaced by a rebuild are
    // really gone afterwards, so a pointer taken before this call must be looked up again.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Where an editable picker's or field's text goes.
QRect comboTextRect(const QComboBox &picker)
{
    // QComboBox fills its own option in a protected method, so the parts the style needs to place
    // the edit field are copied by hand.
    QStyleOptionComboBox option;
    option.initFrom(&picker);
    option.editable = picker.isEditable();
    option.currentText = picker.currentText();
    option.currentIcon = picker.itemIcon(picker.currentIndex());
    option.iconSize = picker.iconSize();
    option.frame = picker.hasFrame();
    QRect rect = picker.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &picker);
    // The icon is drawn inside the edit field, with a gap of 4 px before the text: a 16 px icon
    // moves the left edge by 20 px.
    if (!option.currentIcon.isNull())
        rect.setLeft(rect.left() + option.iconSize.width() + 4);
    return rect;
}

// Width in pixels left for the text of a line edit, after the style's frame, the field's text
// margins and its inner padding. With contents 100 px wide and margins of 5 px on both sides, 100
// - 5 - 5 - 4 leaves 86 px.
int lineEditTextWidth(const QLineEdit &field)
{
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = field.rect();
    option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    const QMargins margins = field.textMargins();
    // QLineEdit keeps two pixels either side of its text.
    return contents.width() - margins.left() - margins.right() - 4;
}

// The texts a value axis writes at its ticks.
QStringList valueAxisLabels(const QValueAxis &axis)
{
    QStringList labels;
    // At least two ticks, so that the division by ticks - 1 below is never by zero. From 0 to 2
    // with five ticks the values are 0, 0.5, 1, 1.5 and 2; a format of "%.0f" writes them as 0 0 1
    // 2 2, a repeat that walk() reports.
    const int ticks = std::max(2, axis.tickCount());
    for (int i = 0; i < ticks; ++i) {
        const double value = axis.min() + (axis.max() - axis.min()) * i / (ticks - 1);
        labels << QString::asprintf(axis.labelFormat().toUtf8().constData(), value);
    }
    return labels;
}

// A text a widget painted: where its run went and the part of the window it could show in.
struct PaintedText {
    QString text;
    // Both rectangles are in the pixels of the recording device. The run keeps its full size even
    // where it is clipped, so comparing it with the shown part tells how much is lost.
    QRectF rect;
    QRectF shown;
};

// Keeps every text painted on it instead of drawing anything.
class TextRecordingEngine final : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating any it would think missing, so texts
    // arrive at drawTextItem() as texts.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        // The origin lies on the baseline, so the run starts one ascent above it: at (10, 50) with
        // ascent 12, descent 3 and width 40 it covers 40 by 15 px from (10, 38). The painter's
        // transform then takes it to device pixels, where runs from different widgets can be
        // compared.
        const QTransform toDevice = painter()->deviceTransform();
        const QRectF run(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        // The system clip is what rendering allows the current widget, already in device pixels;
        // without one the whole device counts. The painter's own clip is in its logical
        // coordinates and has to be mapped before the two are intersected.
        QRectF shown = systemClip().isEmpty() ? QRectF(QPointF(0, 0), QSizeF(paintDevice()->width(), paintDevice()->height()))
                                              : QRectF(systemClip().boundingRect());
        if (painter()->hasClipping())
            shown &= toDevice.mapRect(painter()->clipBoundingRect());
        texts.append({item.text(), toDevice.mapRect(run), shown});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<PaintedText> texts;
};

// A paint device of a given size that holds the recording engine and gives out its texts. Any
// painter on it must have ended before it is destroyed, and the list from texts() lives no longer
// than the recorder.
class TextRecorder final : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : m_size(size) {}
    ~TextRecorder() override
    {
        // The engine must not be active when its device goes.
        Q_ASSERT(!m_engine.isActive());
    }

    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<PaintedText> &texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Describes a 96 dpi screen with a pixel ratio of 1, so one recorded pixel is one widget
        // pixel and positions need no scaling. The millimetres follow from 25.4 mm to 96 px: 960
        // px give 254 mm. Multiplying before dividing keeps the whole-number result from losing
        // more than the final fraction.
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const in QPaintDevice yet has to hand out an engine that
    // painting changes.
    mutable TextRecordingEngine m_engine;
};

// Widgets whose texts the review reads from the widget, not from what it paints.
bool readsItsOwnText(const QWidget &widget)
{
    // The casts accept subclasses too, so a custom button that paints its own text is still judged
    // by walk() and not a second time from the recording.
    return qobject_cast<const QLabel *>(&widget) || qobject_cast<const QAbstractButton *>(&widget) ||
           qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QLineEdit *>(&widget) ||
           qobject_cast<const QAbstractSpinBox *>(&widget) || qobject_cast<const QAbstractItemView *>(&widget) ||
           qobject_cast<const QTextEdit *>(&widget) || qobject_cast<const QPlainTextEdit *>(&widget) ||
           qobject_cast<const QMenu *>(&widget) || qobject_cast<const QChartView *>(&widget);
}

// What the widget's tooltip says at `point` (the widget's own), as a hovering user sees it.
QString tooltipAt(QWidget &widget, QPoint point)
{
    // Sent straight to the widget, this spares waiting for the hover delay, and a widget that
    // works out its tooltip from the position gets to answer for this very point.
    QHelpEvent help(QEvent::ToolTip, point, widget.mapToGlobal(point));
    QCoreApplication::sendEvent(&widget, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

// Widgets whose children are their own parts, not things a user reads apart.
bool isComposite(const QWidget &widget)
{
    // walk() still checks such a widget itself but stops there. What matters inside is reached
    // from the outside, as with the editor of a spin box or the headers of an item view.
    return qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget) ||
           qobject_cast<const QLineEdit *>(&widget) || qobject_cast<const QScrollBar *>(&widget) ||
           qobject_cast<const QAbstractItemView *>(&widget) || qobject_cast<const QChartView *>(&widget) ||
           qobject_cast<const QTextEdit *>(&widget) || qobject_cast<const QPlainTextEdit *>(&widget);
}

// Children drawn one at a time, or a scroll area's own parts, never overlap by mistake.
bool childrenMayOverlap(const QWidget &widget)
{
    return qobject_cast<const QStackedWidget *>(&widget) || qobject_cast<const QAbstractScrollArea *>(&widget);
}

} // namespace

// Makes the folder with any missing parents now, since saving a picture does not create folders.
ScreenReview::ScreenReview(const QString &picturesFolder) : m_pictures(picturesFolder)
{
    m_pictures.mkpath(QStringLiteral("."));
}

// Runs the checks on one window. The name becomes the picture's file name and the start of its
// findings, so two windows reviewed under one name would share a picture file, the later one
// replacing the earlier.
void ScreenReview::review(QWidget &window, const QString &name)
{
    window.grab().save(m_pictures.filePath(name + QStringLiteral(".png")));
    const Qt::WindowType type = window.windowType();
    // Popups, tooltips and frameless windows get no title bar from the window manager, so the
    // title check applies to plain windows and dialogs with a frame.
    const bool framed = (type == Qt::Window || type == Qt::Dialog) &&
                        !window.windowFlags().testFlag(Qt::FramelessWindowHint);
    if (framed && window.isWindow()) {
        // A title 250 px wide needs 250 + 96 = 346 px, so a window 340 px wide is reported.
        const int title = window.fontMetrics().horizontalAdvance(window.windowTitle()) + titleBarButtons;
        if (title > window.width())
            report(name, window, QStringLiteral("window title cut: needs %1 px, has %2").arg(title).arg(window.width()));
        if (type == Qt::Dialog && (window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)))
            report(name, window, QStringLiteral("a dialog offers to minimise or maximise"));
    }
    walk(window, name);
    reviewPaintedTexts(window, name);
}

// Finds texts that widgets paint themselves, which walk() cannot read from any property. Recorder
// and window have the same size and origin, so recorded positions are window positions.
void ScreenReview::reviewPaintedTexts(QWidget &window, const QString &name)
{
    TextRecorder recorder(window.size());
    window.render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const PaintedText &painted : recorder.texts()) {
        // The widget that painted it: the one under the part of it that shows.
        const QRectF visible = painted.rect & painted.shown;
        // The visible part decides, because a cut run may reach under a neighbour: a run from 0 to
        // 300 shown up to 100 has its middle at 150, perhaps in the next widget, while the middle
        // of what shows is 50. Where no child lies, the window itself painted the text.
        QWidget *owner = window.childAt((visible.isEmpty() ? painted.rect : visible).center().toPoint());
        reviewPaintedText(painted.text, painted.rect, painted.shown, owner ? *owner : window, window, name);
    }
    // A tile paints its look once into a picture it keeps: read the look as drawn afresh.
    for (app::DesktopTileCard *tile : window.findChildren<app::DesktopTileCard *>()) {
        if (!tile->isVisible())
            continue;
        TextRecorder look(tile->size());
        {
            // The inner block ends the painter before the recorder goes, as the recorder's
            // destructor asserts.
            QPainter painter(&look);
            tile->paintLookAfresh(painter);
        }
        // The look is recorded in the tile's own coordinates; moving it by the tile's place gives
        // window coordinates, which reviewPaintedText() expects.
        const QPointF offset = tile->mapTo(&window, QPoint(0, 0));
        for (const PaintedText &painted : look.texts())
            reviewPaintedText(painted.text, painted.rect.translated(offset), painted.shown.translated(offset), *tile,
                              window, name);
    }
}

// Judges one painted run, with both rectangles in window coordinates. A text that starts or ends
// in an ellipsis counts as elided and needs a tooltip that holds the rest; another one is reported
// when it runs past the sides of what is shown.
void ScreenReview::reviewPaintedText(const QString &painted, const QRectF &rect, const QRectF &shown, QWidget &owner,
                                     QWidget &window, const QString &name)
{
    const QChar ellipsis(0x2026);
    const QString text = painted.trimmed();
    if (text.isEmpty() || !owner.isVisible())
        return;
    // Widgets that read their texts, and their parts, are reviewed by what they hold;
    // a widget tells the texts it paints whole (a status ending in "…") by its name.
    for (const QWidget *part = &owner; part; part = part == &window ? nullptr : part->parentWidget()) {
        // The climb goes through the owner's parents up to and including the window, so a text
        // painted by an inner part of, say, an item view is skipped as well.
        if (readsItsOwnText(*part) || part->accessibleName() == text)
            return;
    }
    const QRectF visible = rect & shown;
    if (text.startsWith(ellipsis) || text.endsWith(ellipsis)) {
        // What is left without the ellipsis must appear in the tooltip: "Music and fi…" is
        // accepted if the tooltip contains "Music and fi". A fixed tooltip is used if set;
        // otherwise the widget is asked at the text's place, mapped to its own coordinates. The
        // tooltip may be rich text, so its markup is taken out before comparing.
        QString whole = text;
        whole.remove(ellipsis);
        const QPoint at = owner.mapFrom(&window, (visible.isEmpty() ? rect : visible).center().toPoint());
        const QString tip = owner.toolTip().isEmpty() ? tooltipAt(owner, at) : owner.toolTip();
        if (!QTextDocumentFragment::fromHtml(tip).toPlainText().contains(whole.trimmed()))
            report(name, owner, QStringLiteral("painted text \"%1\" elided, and no tooltip shows it whole").arg(text));
    } else if (rect.left() < shown.left() - 1 || rect.right() > shown.right() + 1) {
        // One pixel past either side is let through: with the shown part ending at 200, a run
        // ending at 201 passes and one ending at 203 does not. The need is rounded up and the room
        // down, so 120.3 against 118.8 reads as 121 and 118.
        report(name, owner, QStringLiteral("painted text \"%1\" cut: needs %2 px, shows %3")
                                .arg(text)
                                .arg(int(std::ceil(rect.width())))
                                .arg(int(visible.width())));
    }
}

void ScreenReview::report(const QString &name, const QWidget &widget, const QString &problem)
{
    const QString finding = name + QStringLiteral(": ") + describe(widget) + QStringLiteral(": ") + problem;
    // Entries are matched against the whole finding, with window name, widget and problem, so an
    // entry can be as narrow or as broad as its text.
    for (const Allowed &allowed : ScreenReview::allowed()) {
        if (finding.contains(QString::fromUtf8(allowed.contains)))
            return;
    }
    m_findings << finding;
}

// For toggles whose widget may no longer exist: it takes the spoken name instead of a widget, and
// keeps the finding without asking allowed().
void ScreenReview::report(const QString &name, const QString &control, const QString &problem)
{
    m_findings << name + QStringLiteral(": \"") + control + QStringLiteral("\": ") + problem;
}

// Toggles each switch and check box four times and checks that it shows and stores the change. The
// callback returns the stored state as bytes and is called before the first toggle and after each
// one, once events have settled. The window and its stored data are really changed along the way.
void ScreenReview::reviewToggles(QWidget &window, const QString &name, const std::function<QByteArray()> &stored)
{
    // A toggle may rebuild the rows: a control is found again by its name and place.
    using Place = std::pair<QString, int>;
    // Lists the toggles as they are now. Equal names are numbered in the order found, so two
    // controls called "Show" become ("Show", 0) and ("Show", 1); a rebuild has to keep that order
    // for them to be found again. The pointers hold only until events run next.
    const auto places = [&window] {
        QList<std::pair<Place, QAbstractButton *>> found;
        QHash<QString, int> seen;
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            if (!isToggle(*button))
                continue;
            const QString said = accessibleName(*button);
            found.append({{said, seen[said]++}, button});
        }
        return found;
    };
    const auto find = [&places](const Place &place) -> QAbstractButton * {
        for (const auto &[at, button] : places()) {
            if (at == place)
                return button;
        }
        return nullptr;
    };
    QList<Place> all;
    // Only names and numbers are kept from this first listing, because the buttons may be replaced
    // while others are toggled.
    for (const auto &found : places())
        all.append(found.first);
    for (const Place &place : all) {
        QList<QByteArray> reads{stored()};
        // Four toggles make two round trips, so a working control ends in the state it started
        // from.
        for (int toggle = 1; toggle <= 4; ++toggle) {
            QAbstractButton *button = find(place);
            if (!button) {
                report(name, place.first, QStringLiteral("gone after %1 toggles").arg(toggle - 1));
                break;
            }
            const bool was = button->isChecked();
            if (!toggleAsScreenReader(*button)) {
                report(name, *button, QStringLiteral("a screen reader cannot toggle it"));
                break;
            }
            settleEvents();
            reads.append(stored());
            // Looked up again because settling may have replaced the button; the check compares
            // the new one with the state noted before the toggle.
            button = find(place);
            if (button && button->isChecked() == was)
                report(name, *button, QStringLiteral("toggle %1 of a screen reader does not show").arg(toggle));
        }
        // Fewer than four reads mean the loop stopped before its third toggle, which has been
        // reported already.
        if (reads.size() < 4)
            continue;
        // A working toggle reads A, B, A, B. The third toggle is compared with the first, not the
        // second with the start, so A, B, C, B passes too: the starting state need not come back
        // byte for byte, for example when the first toggle writes out a default.
        if (reads[1] == reads[0] || reads[2] == reads[1])
            report(name, place.first, QStringLiteral("a screen reader's toggle stores nothing"));
        else if (reads[3] != reads[1])
            report(name, place.first, QStringLiteral("two toggles of a screen reader do not put back what was stored"));
    }
}

// Checks that item texts fit their cells. The view must have a model, which walk() makes sure of.
void ScreenReview::reviewItems(QAbstractItemView &view, const QString &name)
{
    const QAbstractItemModel &model = *view.model();
    const QRect shown = view.viewport()->rect();
    const QSize icon = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
    // A std::function, since the lambda calls itself for child rows. The limit of 300 rows for
    // each parent bounds the time spent on large models.
    std::function<void(const QModelIndex &)> rows = [&](const QModelIndex &parent) {
        for (int row = 0; row < model.rowCount(parent) && row < 300; ++row) {
            for (int column = 0; column < model.columnCount(parent); ++column) {
                const QModelIndex index = model.index(row, column, parent);
                const QRect rect = view.visualRect(index);
                const QString text = index.data(Qt::DisplayRole).toString();
                // Only items in the visible part of the viewport are judged; rows scrolled away or
                // inside a collapsed branch have no rectangle there.
                if (text.isEmpty() || !rect.isValid() || !shown.intersects(rect))
                    continue;
                // An item's own font, such as bold, replaces the view's. A text of 80 px with a 16
                // px icon then needs 80 + 8 + 16 + 6 = 110 px.
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view.font());
                const bool hasIcon = !index.data(Qt::DecorationRole).isNull();
                // The item's text margins, and its icon with the gap after it.
                const int need = metrics.horizontalAdvance(text) + 8 + (hasIcon ? icon.width() + 6 : 0);
                if (need > rect.width())
                    report(name, view, QStringLiteral("item \"%1\" cut: needs %2 px, has %3").arg(text).arg(need).arg(rect.width()));
            }
            // By the convention of Qt's models, children hang on the first column.
            const QModelIndex first = model.index(row, 0, parent);
            if (model.hasChildren(first))
                rows(first);
        }
    };
    rows(QModelIndex());
}

// Applies to one widget the checks that fit its kind, then goes on to its visible children. The
// checks are separate conditions, not alternatives, and sizes are mostly allowed to miss by one
// pixel for rounding.
void ScreenReview::walk(QWidget &widget, const QString &name)
{
    const QFontMetrics metrics = widget.fontMetrics();

    if (auto *label = qobject_cast<QLabel *>(&widget); label && !label->text().isEmpty()) {
        if (label->wordWrap()) {
            // A wrapped label grows downwards, so its height at the present width is what counts;
            // a label on one line is checked by width instead.
            const int height = label->heightForWidth(label->width());
            if (height > label->height() + 1)
                report(name, widget, QStringLiteral("text cut: needs %1 px high, has %2").arg(height).arg(label->height()));
        } else if (label->sizeHint().width() > label->width() + 1) {
            report(name, widget, QStringLiteral("text cut: needs %1 px, has %2").arg(label->sizeHint().width()).arg(label->width()));
        }
    }
    if (auto *button = qobject_cast<QAbstractButton *>(&widget); button && !button->text().isEmpty()) {
        const auto *tool = qobject_cast<QToolButton *>(button);
        // A tool button set to show only its icon still shows its text when it has no icon.
        const bool textShown = !tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly || tool->icon().isNull();
        // A push button's hint has a least width of the style's; a narrower button
        // needs only its text and margins.
        int need = button->sizeHint().width();
        if (qobject_cast<QPushButton *>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            // The ampersand marks the shortcut letter and takes no room. With a hint of 75 px, a
            // text of 30 px and margins of 4 px, a button without an icon needs 38 px, so one 50
            // px wide passes.
            const int text = metrics.horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) +
                             2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
                             (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
            need = std::min(need, text);
        }
        if (textShown && need > button->width() + 1)
            report(name, widget, QStringLiteral("text cut: needs %1 px, has %2").arg(need).arg(button->width()));
    }
    if (auto *picker = qobject_cast<QComboBox *>(&widget)) {
        const QRect field = comboTextRect(*picker);
        const int need = metrics.horizontalAdvance(picker->currentText());
        if (need > field.width())
            report(name, widget, QStringLiteral("text cut: needs %1 px, has %2").arg(need).arg(field.width()));
        int longest = 0;
        for (int i = 0; i < picker->count(); ++i)
            longest = std::max(longest, int(picker->itemText(i).size()));
        // A picker that only offers its list needs no more room than its longest entry, up to 12
        // characters. At 7 px a character, a longest entry of 5 characters asks for 35 px, while
        // an editable picker asks for 84.
        const int room = metrics.averageCharWidth() * std::min(fieldCharacters, picker->isEditable() ? fieldCharacters : longest);
        if (room > field.width())
            report(name, widget, QStringLiteral("cramped: %1 px for its text, needs %2").arg(field.width()).arg(room));
        // Its list opens in a window of its own, which must read as the picker does.
        const QPalette list = picker->view()->palette();
        if (list.color(QPalette::Base) != picker->palette().color(QPalette::Base) ||
            list.color(QPalette::Text) != picker->palette().color(QPalette::Text))
            report(name, widget, QStringLiteral("its list opens in other colours: %1 on %2, the picker %3 on %4")
                                     .arg(list.color(QPalette::Text).name(), list.color(QPalette::Base).name(),
                                          picker->palette().color(QPalette::Text).name(),
                                          picker->palette().color(QPalette::Base).name()));
    }
    // The editor inside a spin box is left to the spin box check below, which knows the values it
    // must hold.
    if (auto *field = qobject_cast<QLineEdit *>(&widget); field && !qobject_cast<QAbstractSpinBox *>(field->parentWidget())) {
        const int width = lineEditTextWidth(*field);
        if (field->text().isEmpty() && metrics.horizontalAdvance(field->placeholderText()) > width)
            report(name, widget, QStringLiteral("placeholder cut: needs %1 px, has %2")
                                     .arg(metrics.horizontalAdvance(field->placeholderText()))
                                     .arg(width));
        if (!field->isReadOnly()) {
            // A field that takes fewer than 12 characters needs room only for those: with a limit
            // of 4 and 7 px a character, 28 px are enough.
            const int room = metrics.averageCharWidth() * std::min(fieldCharacters, field->maxLength());
            if (room > width)
                report(name, widget, QStringLiteral("cramped: %1 px for its text, needs %2").arg(width).arg(room));
        }
    }
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(&widget)) {
        QString longest;
        if (auto *whole = qobject_cast<QSpinBox *>(spin)) {
            // The text with more characters at either end of the range stands for the widest
            // value: from 0 to 100 with the suffix " %", that is "100 %". Spin boxes of other
            // kinds leave the text empty and so need nothing.
            for (int value : {whole->minimum(), whole->maximum()}) {
                const QString text = whole->prefix() + QString::number(value) + whole->suffix();
                longest = text.size() > longest.size() ? text : longest;
            }
        } else if (auto *decimal = qobject_cast<QDoubleSpinBox *>(spin)) {
            for (double value : {decimal->minimum(), decimal->maximum()}) {
                const QString text = decimal->prefix() + decimal->locale().toString(value, 'f', decimal->decimals()) +
                                     decimal->suffix();
                longest = text.size() > longest.size() ? text : longest;
            }
        }
        const QLineEdit *editor = spin->findChild<QLineEdit *>();
        const int need = metrics.horizontalAdvance(longest);
        if (editor && need > editor->width())
            report(name, widget, QStringLiteral("cramped: %1 px for \"%2\", needs %3").arg(editor->width()).arg(longest).arg(need));
    }
    const auto *plain = qobject_cast<QPlainTextEdit *>(&widget);
    const auto *rich = qobject_cast<QTextEdit *>(&widget);
    if ((plain && !plain->isReadOnly()) || (rich && !rich->isReadOnly())) {
        // The viewport is measured, not the widget, so the frame and a scroll bar beside the text
        // do not count as room.
        const int width = static_cast<QAbstractScrollArea &>(widget).viewport()->width();
        const int room = metrics.averageCharWidth() * fieldCharacters;
        if (room > width)
            report(name, widget, QStringLiteral("cramped: %1 px for its text, needs %2").arg(width).arg(room));
    }
    // A header is an item view as well, but its sections are measured in the block below, from the
    // view that holds it.
    if (auto *view = qobject_cast<QAbstractItemView *>(&widget); view && view->model() && !qobject_cast<QHeaderView *>(view))
        reviewItems(*view, name);
    if (auto *view = qobject_cast<QAbstractItemView *>(&widget)) {
        for (QHeaderView *header : view->findChildren<QHeaderView *>()) {
            if (!header->isVisible() || header->orientation() != Qt::Horizontal || !header->model())
                continue;
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            QFont font = header->font();
            // Measured in bold, so that a heading still fits when its section is highlighted in
            // bold.
            font.setBold(true);
            const QFontMetrics headerMetrics(font);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                const int need = headerMetrics.horizontalAdvance(text) + 2 * margin;
                if (need > header->sectionSize(i))
                    report(name, widget, QStringLiteral("header \"%1\" cut: needs %2 px, has %3").arg(text).arg(need).arg(header->sectionSize(i)));
            }
        }
    }
    if (auto *chartView = qobject_cast<QChartView *>(&widget); chartView && chartView->chart()) {
        const QChart &chart = *chartView->chart();
        const QRectF plot = chart.plotArea();
        if (!chart.title().isEmpty() && QFontMetrics(chart.titleFont()).horizontalAdvance(chart.title()) > chart.size().width())
            report(name, widget, QStringLiteral("chart title \"%1\" cut").arg(chart.title()));
        for (const QAbstractAxis *axis : chart.axes()) {
            if (!axis->isVisible())
                continue;
            const bool across = axis->orientation() == Qt::Horizontal;
            // An upright axis has its title turned, so the title runs along the height of the plot
            // and is measured against that.
            const double length = across ? plot.width() : plot.height();
            if (axis->isTitleVisible() && !axis->titleText().isEmpty() &&
                QFontMetrics(axis->titleFont()).horizontalAdvance(axis->titleText()) + axisPadding > length)
                report(name, widget, QStringLiteral("axis title \"%1\" cut").arg(axis->titleText()));
            if (!axis->labelsVisible())
                continue;
            const QFontMetrics labelMetrics(axis->labelsFont());
            QStringList labels;
            if (const auto *values = qobject_cast<const QValueAxis *>(axis)) {
                labels = valueAxisLabels(*values);
                if (QSet<QString>(labels.begin(), labels.end()).size() < labels.size())
                    report(name, widget, QStringLiteral("axis labels repeat: %1").arg(labels.join(QLatin1Char(' '))));
            } else if (const auto *categories = qobject_cast<const QBarCategoryAxis *>(axis)) {
                // The cast is needed because categories() is not const; the axis is not changed.
                labels = const_cast<QBarCategoryAxis *>(categories)->categories();
            }
            // Other kinds of axis leave the list empty and are not measured. Past this point there
            // is at least one label, so dividing the width by their number is sound.
            if (labels.isEmpty())
                continue;
            // Upright, each label needs its line between two ticks.
            if (!across && labels.size() > 1 && labelMetrics.height() > length / double(labels.size() - 1))
                report(name, widget, QStringLiteral("axis labels crowd: %1 px between ticks, a line is %2")
                                         .arg(int(length / double(labels.size() - 1)))
                                         .arg(labelMetrics.height()));
            // Across: each label has its share of the width; upright: the margin left of the plot.
            const double room = across ? length / double(labels.size())
                                       : plot.left() - chart.margins().left() -
                                             (axis->isTitleVisible() && !axis->titleText().isEmpty()
                                                  ? QFontMetrics(axis->titleFont()).height()
                                                  : 0);
            // With a plot 300 px wide, six labels get 50 px each. On an upright axis with the plot
            // starting at 60, a chart margin of 10 and a title line of 15, a label has 60 - 10 -
            // 15 = 35 px.
            for (const QString &label : labels) {
                if (labelMetrics.horizontalAdvance(label) > room)
                    report(name, widget, QStringLiteral("axis label \"%1\" cut: needs %2 px, has %3")
                                             .arg(label)
                                             .arg(labelMetrics.horizontalAdvance(label))
                                             .arg(int(room)));
            }
        }
    }

    if (isControl(widget) && accessibleName(widget).isEmpty())
        report(name, widget, QStringLiteral("a screen reader finds no name for it"));

    // A pane wider than its window makes the user scroll sideways to read it.
    if (auto *area = qobject_cast<QScrollArea *>(&widget); area && area->horizontalScrollBar()->isVisible())
        report(name, widget, QStringLiteral("scrolls sideways: its content needs %1 px, has %2")
                                 .arg(area->widget() ? area->widget()->minimumSizeHint().width() : 0)
                                 .arg(area->viewport()->width()));
    if (isComposite(widget))
        return;
    QList<QWidget *> shown;
    // Dialogs and menus may have this widget as parent yet open as windows of their own, so they
    // neither overlap their siblings nor belong to this walk.
    for (QObject *object : widget.children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && child->isVisible())
            shown << child;
    }
    if (!childrenMayOverlap(widget)) {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                // Siblings share their parent's coordinates, so their geometries compare directly.
                // An overlap of one pixel, as from borders that touch, is accepted; a larger one
                // must show in both directions. Each pair is met once and reported on the first of
                // the two.
                const QRect both = shown[i]->geometry() & shown[j]->geometry();
                if (both.width() > 1 && both.height() > 1)
                    report(name, *shown[i], QStringLiteral("overlaps %1 by %2×%3 px")
                                                .arg(describe(*shown[j]))
                                                .arg(both.width())
                                                .arg(both.height()));
            }
        }
    }
    for (QWidget *child : shown)
        walk(*child, name);
}

// Pieces of text that mark a finding as accepted when it contains one of them. The list is static,
// so the reference stays valid after the call.
const QList<ScreenReview::Allowed> &ScreenReview::allowed()
{
    // None for now. A long desktop name elided on its tile, by design, needs no
    // entry: the tile's tooltip shows it whole, which the painted-text rule accepts.
    static const QList<Allowed> list = {};
    return list;
}

} // namespace vorlune::test
