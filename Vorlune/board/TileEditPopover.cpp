/*
 * Builds the popover's controls once in the constructor and then keeps them in step with the
 * catalog. An edit runs in one direction: a control's signal calls a method such as pickColor(),
 * which writes to the catalog under the desktop's key, and refresh() reads the desktop back and
 * updates the controls from it. m_desktop is the last copy read, and its key stays the same for
 * the popover's whole life. Closing runs through the model's editing key: removing the name,
 * renaming and Escape clear it, and hideEvent() clears it when the popover is dismissed in another
 * way.
 */
#include "Vorlune/board/TileEditPopover.h"

#include "Vorlune/board/BoardPopover.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/widgets/IconPicker.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/input/ShortcutRecorder.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/SettingRow.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/Theme.h"
#include "core/catalog/DesktopCatalog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

// Set by Swatch alone; refresh() uses it to tell the swatches from the other buttons in the same
// row.
const char *const swatchProperty = "swatch";

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Captions can carry text from outside, so it is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(Theme::css(Theme::secondaryText)).arg(Theme::captionPixelSize));
    return label;
}

// A round swatch of one colour, ringed when it is the stored colour.
class Swatch : public QPushButton {
public:
    Swatch(const QString &hex, QWidget *parent) : QPushButton(parent), m_hex(hex)
    {
        setFixedSize(22, 22);
        setFlat(true);
        setProperty(swatchProperty, hex);
        setAccessibleName(Palette::swatchName(hex));
        setCursor(Qt::PointingHandCursor);
    }
    void setRinged(bool ringed)
    {
        // Qt does not know that the ring depends on this flag, so the repaint has to be asked for.
        m_ringed = ringed;
        update();
    }
    bool ringed() const { return m_ringed; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A hex text that cannot be read still gives a visible circle, in the fallback colour.
        painter.setBrush(colorFromHex(m_hex).value_or(Theme::unreadableSwatch));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        if (m_ringed) {
            painter.setPen(QPen(Theme::withAlpha(Theme::primaryText, 230), 2));
            painter.setBrush(Qt::NoBrush);
            // The ring fits the widget exactly: the circle runs from 1 to 21 in a width of 22, and
            // a pen 2 wide centred on it covers 0 to 2 and 20 to 22.
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    QString m_hex;
    bool m_ringed = false;
};

} // namespace

TileEditPopover::TileEditPopover(DesktopCatalog &catalog, BoardModel &model, const Desktop &desktop,
                                 GlobalShortcuts *shortcuts, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_catalog(catalog)
    , m_model(model)
    , m_desktop(desktop)
{
    setUpBoardPopover(*this, QStringLiteral("Vorlune desktop editor"), 392);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::popoverPadding, Theme::popoverPadding, Theme::popoverPadding, Theme::popoverPadding);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    QFont headline = m_title->font();
    headline.setBold(true);
    headline.setPixelSize(Theme::titlePixelSize);
    m_title->setFont(headline);
    // Room for the desktop's glyph, which is no widget: paintEvent() draws it beside the title.
    header->addSpacing(26);
    header->addWidget(m_title, 1);
    auto *rename = new QPushButton(QStringLiteral("Rename…"), this);
    connect(rename, &QPushButton::clicked, this, &TileEditPopover::startRename);
    header->addWidget(rename);
    column->addLayout(header);

    column->addWidget(caption(QStringLiteral("Icon"), this));
    m_icons = new IconPicker(desktop.record ? desktop.record->icon : std::nullopt, this);
    m_icons->onPick = [this](const std::optional<QString> &symbol) { pickIcon(symbol); };
    // The picker brings its own padding: let it reach into the popover's margins.
    column->addSpacing(-12);
    auto *icons = new QHBoxLayout;
    // Negative margins on both sides make the picker 24 pixels wider than the other rows.
    icons->setContentsMargins(-12, 0, -12, 0);
    icons->addWidget(m_icons);
    column->addLayout(icons);
    // Takes back the column's spacing of 12, so that the picker's own padding is the only gap
    // below it.
    column->addSpacing(-12);

    column->addWidget(caption(QStringLiteral("Colour"), this));
    m_swatches = new QWidget(this);
    auto *colours = new QHBoxLayout(m_swatches);
    colours->setContentsMargins(0, 0, 0, 0);
    colours->setSpacing(5);
    for (const QString &hex : Palette::boardSwatches()) {
        // The swatches must be children of m_swatches, as refresh() finds them by searching there.
        auto *swatch = new Swatch(hex, m_swatches);
        connect(swatch, &QPushButton::clicked, this, [this, hex] { pickColor(hex); });
        colours->addWidget(swatch);
    }
    auto *picker = new QPushButton(QStringLiteral("…"), m_swatches);
    picker->setFixedWidth(26);
    picker->setToolTip(QStringLiteral("Any colour"));
    picker->setAccessibleName(picker->toolTip());
    // Any colour is typed here: a colour window of its own would take the focus
    // from this popover and from the Board, closing both mid-edit.
    connect(picker, &QPushButton::clicked, this, [this] {
        // The field starts from the colour the glyph shows now, so it is filled even when no
        // colour is stored. `this->` is needed because the constructor's parameter `desktop` hides
        // the method of that name.
        m_anyColour->setText(hexString(DesktopGlyph::color(this->desktop())));
        m_anyColour->setVisible(!m_anyColour->isVisible());
        // Reached on every click, but focus and selection are wanted only when the click opened
        // the field; the next one hides it again.
        if (m_anyColour->isVisible()) {
            m_anyColour->setFocus();
            m_anyColour->selectAll();
        }
    });
    colours->addWidget(picker);
    auto *automatic = new QPushButton(QStringLiteral("Auto"), m_swatches);
    // Narrower than a usual button, never narrower than its word.
    automatic->setMinimumWidth(automatic->fontMetrics().horizontalAdvance(automatic->text()) + 20);
    automatic->setToolTip(QStringLiteral("Colour from the name"));
    connect(automatic, &QPushButton::clicked, this, &TileEditPopover::useAutomaticColor);
    colours->addWidget(automatic);
    colours->addStretch(1);
    column->addWidget(m_swatches);
    m_anyColour = new QLineEdit(this);
    m_anyColour->setPlaceholderText(QStringLiteral("#RRGGBB"));
    m_anyColour->setAccessibleName(QStringLiteral("Any colour"));
    m_anyColour->hide();
    connect(m_anyColour, &QLineEdit::returnPressed, this, [this] { pickAnyColor(m_anyColour->text()); });
    column->addWidget(m_anyColour);

    column->addWidget(caption(QStringLiteral("Also answers to"), this));
    m_aliases = new QLineEdit(this);
    m_aliases->setPlaceholderText(QStringLiteral("Aliases, comma separated"));
    m_aliases->setAccessibleName(QStringLiteral("Also answers to"));
    connect(m_aliases, &QLineEdit::returnPressed, this, [this] { commitAliases(m_aliases->text()); });
    column->addWidget(m_aliases);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(Palette::coral().name()).arg(Theme::captionPixelSize));
    m_error->hide();
    column->addWidget(m_error);

    if (shortcuts) {
        // Every desktop has the row, named or not: a recorded shortcut keeps the label.
        auto *shortcutRow = new QHBoxLayout;
        // The ampersand makes S the label's shortcut letter, which takes the focus to the buddy
        // set below.
        QLabel *title = caption(QStringLiteral("&Shortcut"), this);
        shortcutRow->addWidget(title, 0, Qt::AlignTop);
        shortcutRow->addStretch(1);
        // The shortcut is stored under a name made from the desktop's key, so it does not depend
        // on the desktop having a record.
        m_recorder = new ShortcutRecorder(*shortcuts, desktopShortcutName(desktop.key), this);
        title->setBuddy(m_recorder);
        shortcutRow->addWidget(m_recorder);
        column->addLayout(shortcutRow);
    }

    // One parent for the checkbox and the button, so that refresh() can show or hide both at once.
    m_named = new QWidget(this);
    auto *footer = new QHBoxLayout(m_named);
    footer->setContentsMargins(0, 0, 0, 0);
    m_dim = new QCheckBox(QStringLiteral("Hide from indicators (dim)"), m_named);
    connect(m_dim, &QCheckBox::toggled, this, &TileEditPopover::setDimmed);
    footer->addWidget(m_dim);
    footer->addStretch(1);
    auto *remove = new QPushButton(QStringLiteral("Remove name"), m_named);
    remove->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::coral().name()));
    connect(remove, &QPushButton::clicked, this, &TileEditPopover::removeName);
    footer->addWidget(remove);
    column->addWidget(m_named);
    m_unnamed = caption(QString(), this);
    m_unnamed->setWordWrap(true);
    column->addWidget(m_unnamed);

    // Typing goes to the icon search first, so the popover works from the keyboard.
    m_icons->setFocus(Qt::PopupFocusReason);
    // Changes made elsewhere while the popover is open reach the controls this way.
    connect(&m_catalog, &DesktopCatalog::refreshCountChanged, this, &TileEditPopover::refresh);
    // Aliases are loaded once here and not in refresh(), which would otherwise overwrite
    // half-typed text at each catalog change. refresh() comes last because it touches the controls
    // built above and gives them their first content.
    loadAliases();
    refresh();
}

Desktop TileEditPopover::desktop() const
{
    // Looked up by key each time, since m_desktop is only a copy. If the catalog no longer has the
    // desktop, that last copy is returned, so callers always get something to show.
    for (const Desktop &current : m_catalog.allDesktops()) {
        if (current.key == m_desktop.key)
            return current;
    }
    return m_desktop;
}

void TileEditPopover::refresh()
{
    // Must come first: the rest of the method, and paintEvent() later, read this copy.
    m_desktop = desktop();
    m_title->setText(m_desktop.displayName());
    const std::optional<QString> stored = m_desktop.record ? m_desktop.record->color : std::nullopt;
    // Swatch has no Q_OBJECT macro, so the search is for QPushButton and also finds the "…" and
    // Auto buttons. These lack the property and give an invalid QVariant, which keeps them out of
    // the cast. The comparison ignores case: a stored "#3fa34d" rings the swatch "#3FA34D".
    for (auto *button : m_swatches->findChildren<QPushButton *>()) {
        const QVariant hex = button->property(swatchProperty);
        if (hex.isValid())
            static_cast<Swatch *>(button)->setRinged(stored && stored->toUpper() == hex.toString().toUpper());
    }
    m_icons->setSelected(m_desktop.record ? m_desktop.record->icon : std::nullopt);
    // Record and name are separate questions: a desktop edited without being named has a record
    // but no name, and then both the footer and the unnamed note are shown.
    const bool hasRecord = m_desktop.record.has_value();
    m_named->setVisible(hasRecord);
    if (hasRecord)
        showChecked(*m_dim, m_desktop.record->isDimmed);
    m_unnamed->setVisible(!m_desktop.hasName());
    // A full-screen desktop is named after its application by a first edit; any other keeps its label.
    m_unnamed->setText(m_desktop.space.kind == SpaceKind::fullscreen && !hasRecord
                           ? QStringLiteral("Unnamed desktop. Choosing a colour or icon names it \"")
                                 + m_desktop.displayName() + QStringLiteral("\".")
                           : QStringLiteral("Unnamed desktop."));
    m_error->setVisible(m_aliasError.has_value());
    m_error->setText(m_aliasError.value_or(QString()));
    // The glyph is painted from m_desktop and has no widget of its own to redraw it.
    update();
}

void TileEditPopover::nameIfUnnamed()
{
    // Only a full-screen desktop's label is a name the rules take; any other
    // desktop's edit is kept without a name.
    const Desktop current = desktop();
    // Called before the write in pickIcon(), pickColor() and commitAliases(). A refused name is
    // ignored and the edit goes on. A desktop that already has a record is left alone, so a later
    // edit never renames it.
    if (!current.record && current.space.kind == SpaceKind::fullscreen)
        (void)m_catalog.rename(m_desktop.key, current.displayName());
}

void TileEditPopover::pickIcon(const std::optional<QString> &symbol)
{
    nameIfUnnamed();
    m_catalog.setIcon(symbol, m_desktop.key);
    refresh();
}

void TileEditPopover::pickColor(const QString &hex)
{
    nameIfUnnamed();
    m_catalog.setColor(hex, m_desktop.key);
    refresh();
}

bool TileEditPopover::pickAnyColor(const QString &text)
{
    // Spaces around the typed text are dropped before it is read.
    const std::optional<QColor> chosen = colorFromHex(text.trimmed());
    if (!chosen) {
        // The note under the aliases serves both fields, so m_aliasError can hold a colour error
        // too. The catalog is not touched in this case.
        m_aliasError = QStringLiteral("Write a colour as # and six hex digits, for example #3FA34D.");
        refresh();
        return false;
    }
    // Cleared before pickColor(), whose refresh() would otherwise show the old note again.
    // hexString() then gives the stored text one form, however the colour was typed.
    m_aliasError.reset();
    pickColor(hexString(*chosen));
    return true;
}

void TileEditPopover::useAutomaticColor()
{
    // No colour is stored at all, and with none stored refresh() rings no swatch. The desktop is
    // not named first, unlike when a colour is picked.
    m_catalog.setColor(std::nullopt, m_desktop.key);
    refresh();
}

void TileEditPopover::loadAliases()
{
    const Desktop current = desktop();
    m_aliases->setText(current.record ? current.record->aliases.join(QStringLiteral(", ")) : QString());
}

void TileEditPopover::commitAliases(const QString &text)
{
    nameIfUnnamed();
    // Empty pieces are skipped but spaces are kept: "web,, mail" gives "web" and " mail". Empty
    // text gives an empty list, which is passed on as well.
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto saved = m_catalog.setAliases(pieces, m_desktop.key);
    // A success clears the note. After a failure the field keeps what was typed, so it can be
    // corrected.
    m_aliasError = saved ? std::nullopt : std::optional<QString>(saved.error().description());
    refresh();
}

void TileEditPopover::setDimmed(bool dimmed)
{
    m_catalog.setDimmed(dimmed, m_desktop.key);
    refresh();
}

void TileEditPopover::removeName()
{
    // No refresh() here, as the popover is about to close.
    m_catalog.forgetKey(m_desktop.key);
    m_model.setEditingKey(std::nullopt);
}

void TileEditPopover::startRename()
{
    // Editing ends before renaming begins, so that the model does not have this tile in both
    // states.
    m_model.setEditingKey(std::nullopt);
    m_model.beginRename(m_desktop.key);
}

void TileEditPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBoardPopoverFrame(painter, *this);
    // Uses the title's height, so the glyph stays level with the text whatever the font.
    DesktopGlyph::paint(painter, QRectF(16, 16, 22, m_title->height()), m_desktop, 18);
}

void TileEditPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Dismissed by a click outside or Escape: the model says no tile is edited.
    if (m_model.editingKey() == m_desktop.key)
        m_model.setEditingKey(std::nullopt);
}

void TileEditPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is not passed on: QWidget would close the popup by itself, whereas here the
        // model's key decides.
        m_model.setEditingKey(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vorlune::app

#include "moc_TileEditPopover.cpp"
