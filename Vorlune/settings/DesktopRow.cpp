/*
 * Builds and runs one editable line of desktop settings, holding a copy of a Desktop next to
 * references to the catalog and the shortcuts. Edits travel one way: a widget's signal reaches a
 * commit or choose method, which writes to the catalog under the desktop's key and leaves
 * m_desktop as it was. The new state comes back when the owner calls setDesktop(), which replaces
 * the copy, reloads the text fields if the record differs and refreshes the other controls. A
 * refused rename or alias change goes to m_onError, and the fields return to the text in
 * m_desktop.
 */
#include "Vorlune/settings/DesktopRow.h"

#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/IconPicker.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/SettingRow.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/input/ShortcutRecorder.h"
#include "Vorlune/widgets/Theme.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "core/catalog/DesktopAppearance.h"
#include "core/catalog/DesktopCatalog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The desktop's symbol in its colour (or the text colour) on a faint rounded square.
QIcon iconButtonPicture(const Desktop &desktop, const QColor &text)
{
    QPixmap image(26, 26);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ground = text;
    ground.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(0, 0, 26, 26), Theme::smallRadius, Theme::smallRadius);
    const QColor ink = DesktopIcon::fillOf(desktop, text);
    // The symbol gets a 16 pixel square with 5 pixels free on each side of the 26 pixel picture.
    // When paintSymbol() reports that it drew nothing, text takes its place, centred in the whole
    // square and in the same ink, so the button does not end up as an empty square.
    if (!DesktopIcon::paintSymbol(painter, QRectF(5, 5, 16, 16), DesktopAppearance::symbolName(desktop), ink)) {
        painter.setPen(ink);
        painter.drawText(QRectF(0, 0, 26, 26), Qt::AlignCenter, DesktopIcon::fallbackText(desktop));
    }
    return QIcon(image);
}

// Used for both the swatch and the colour dialog's starting value, so the two agree. A desktop
// without a colour gets the theme's neutral one here, whereas the icon button falls back to the
// text colour.
QColor shownColor(const Desktop &desktop)
{
    return DesktopIcon::fillOf(desktop, Theme::uncoloredDesktop);
}

// Narrows a window [start, end) from both sides. For a space, a tab, "Mail" and a space, size 7,
// start stops at 2 and end at 6, so mid(2, 4) gives "Mail". If the text is all blanks, start meets
// end in the first loop, the second does not run and the result is empty. Other white space, such
// as a line break, stays.
QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// A full-screen desktop whose owner is known but has an empty name would have nothing to show, so
// it takes the general full-screen label. The owner is tested before its name is read because it
// may be absent.
QString DesktopRow::namePlaceholder(const Desktop &desktop)
{
    if (desktop.space.kind == SpaceKind::fullscreen && desktop.space.fullscreenOwner
        && desktop.space.fullscreenOwner->name.isEmpty())
        return Desktop::fullscreenAppLabel();
    return desktop.unnamedLabel();
}

// The catalog is held by reference and the shortcuts by plain pointer, so both must outlive the
// row. onError has to be callable, since the commit methods invoke it without testing it.
DesktopRow::DesktopRow(Desktop desktop, DesktopCatalog &catalog, GlobalShortcuts *shortcuts,
                       std::function<void(const QString &)> onError, QWidget *parent)
    : QWidget(parent), m_desktop(std::move(desktop)), m_catalog(catalog), m_shortcuts(shortcuts),
      m_onError(std::move(onError))
{
    // Without this the widget would not paint its palette's Window colour, which is what
    // setHighlighted() changes to show the highlight.
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(10);

    m_icon = new QToolButton(this);
    m_icon->setFixedSize(26, 26);
    m_icon->setIconSize(QSize(26, 26));
    m_icon->setAutoRaise(true);
    m_icon->setToolTip(QStringLiteral("Choose an icon"));
    m_icon->setAccessibleName(QStringLiteral("Choose an icon"));
    connect(m_icon, &QToolButton::clicked, this, &DesktopRow::openIconPicker);
    layout->addWidget(m_icon);

    m_color = new QToolButton(this);
    m_color->setToolTip(QStringLiteral("Desktop colour"));
    m_color->setFixedWidth(28);
    m_color->setAutoRaise(true);
    layout->addWidget(m_color);
    connect(m_color, &QToolButton::clicked, this, [this] {
        // open() returns at once, so the choice arrives later through colorSelected, and a
        // cancelled dialog sends none. The dialog deletes itself on closing; as a child of the row
        // it also goes if the row is deleted first.
        auto *dialog = new QColorDialog(shownColor(m_desktop), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QColorDialog::colorSelected, this, &DesktopRow::chooseColor);
        dialog->open();
        // Put away, it comes back on the user's next request, as every waiting dialog does.
        bringBackWhileShown(*dialog);
    });

    auto *fields = new QVBoxLayout;
    fields->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    m_name = new QLineEdit(this);
    m_name->setMaximumWidth(220);
    nameLine->addWidget(m_name, 4);
    m_currentBadge = new QLabel(QStringLiteral("current"), this);
    // The teal is used twice: solid for the text, and at alpha 41 of 255, about 16 percent, for
    // the ground behind it.
    m_currentBadge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 41);"
                                                 " border-radius: 8px; padding: 2px 6px; }")
                                      .arg(Palette::teal().name())
                                      .arg(Palette::teal().red())
                                      .arg(Palette::teal().green())
                                      .arg(Palette::teal().blue()));
    // The badges keep their own height, centred on a line the shortcut's field makes taller.
    nameLine->addWidget(m_currentBadge, 0, Qt::AlignVCenter);
    m_fullscreenBadge = secondaryLabel(QStringLiteral("fullscreen"), TextStyle::callout, this);
    nameLine->addWidget(m_fullscreenBadge, 0, Qt::AlignVCenter);
    nameLine->addStretch(0);
    fields->addLayout(nameLine);
    // The aliases under the name, with dimming and removal at their end: the row
    // stays narrow enough for the window's smallest size.
    auto *aliasLine = new QHBoxLayout;
    aliasLine->setSpacing(6);
    m_aliases = new QLineEdit(this);
    m_aliases->setPlaceholderText(QStringLiteral("Aliases, comma separated"));
    m_aliases->setToolTip(QStringLiteral("Other names you might say for this desktop, comma separated"));
    m_aliases->setMaximumWidth(360);
    QFont small = m_aliases->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_aliases->setFont(small);
    aliasLine->addWidget(m_aliases, 1);
    fields->addLayout(aliasLine);
    layout->addLayout(fields, 1);

    if (m_shortcuts) {
        // The recorder is bound to the shortcut name made from the key the row starts with, and
        // setDesktop() does not rebind it. A row therefore has to keep the same key for its whole
        // life. Without shortcuts m_recorder stays null, which refreshControls() allows for.
        m_recorder = new ShortcutRecorder(*m_shortcuts, desktopShortcutName(m_desktop.key), this);
        m_recorder->setToolTip(QStringLiteral("Shortcut that switches straight to this desktop"));
        nameLine->addWidget(m_recorder, 0, Qt::AlignTop | Qt::AlignRight);
    }
    m_dim = new QCheckBox(QStringLiteral("Dim"), this);
    m_dim->setToolTip(QStringLiteral("Hide from the tray indicators"));
    aliasLine->addWidget(m_dim);
    m_remove = new QToolButton(this);
    m_remove->setText(QStringLiteral("✕"));
    m_remove->setAutoRaise(true);
    m_remove->setToolTip(QStringLiteral("Remove name, aliases, icon, colour and shortcut"));
    // Rows without a record keep its place, so every row's controls line up.
    QSizePolicy keepPlace = m_remove->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_remove->setSizePolicy(keepPlace);
    aliasLine->addWidget(m_remove);

    // editingFinished comes on Return as well as on loss of focus, so a commit can run when
    // nothing was changed. Both commit methods compare with the stored text first and write
    // nothing if it is the same.
    connect(m_name, &QLineEdit::editingFinished, this, &DesktopRow::commitName);
    connect(m_aliases, &QLineEdit::editingFinished, this, &DesktopRow::commitAliases);
    // toggled also fires when code changes the box, so a plain setChecked() in refreshControls()
    // would write the flag back to the catalog.
    connect(m_dim, &QCheckBox::toggled, this, [this](bool on) { m_catalog.setDimmed(on, m_desktop.key); });
    connect(m_remove, &QToolButton::clicked, this, &DesktopRow::remove);

    // m_highlighted already starts as false; the call is made for the palette, which must turn
    // transparent now that the background is filled. load() and refreshControls() come last
    // because they use the widgets created above.
    setHighlighted(false);
    load();
    refreshControls();
}

void DesktopRow::setDesktop(const Desktop &desktop)
{
    // Compared before the assignment, which overwrites the old record. If only something else
    // changed, such as which desktop is current, the fields are not touched and text not yet
    // committed stays in them. If the record changed, only a field without the focus is reloaded.
    const bool recordChanged = desktop.record != m_desktop.record;
    m_desktop = desktop;
    if (recordChanged)
        load(/*keepEdited=*/true);
    refreshControls();
}

void DesktopRow::setHighlighted(bool on)
{
    m_highlighted = on;
    QPalette colours = palette();
    QColor tint = Palette::amber();
    tint.setAlphaF(0.12);
    colours.setColor(QPalette::Window, on ? tint : QColor(Qt::transparent));
    setPalette(colours);
}

// Without a record both fields become empty, which lets their placeholders show. setText() does
// not emit editingFinished, so loading never starts a commit.
void DesktopRow::load(bool keepEdited)
{
    // A field being typed in keeps its text; it commits when the user is done.
    if (!keepEdited || !m_name->hasFocus())
        m_name->setText(m_desktop.record ? m_desktop.record->name : QString());
    if (!keepEdited || !m_aliases->hasFocus())
        m_aliases->setText(m_desktop.record ? m_desktop.record->aliases.join(QStringLiteral(", ")) : QString());
}

// Brings everything except the two fields' text in line with m_desktop. It runs on each
// setDesktop(), even with an unchanged record, because the current mark and the labels can change
// without one. An icon picker that is open at that moment has its selection updated too.
void DesktopRow::refreshControls()
{
    m_icon->setIcon(iconButtonPicture(m_desktop, palette().color(QPalette::WindowText)));
    m_color->setIcon(swatch(shownColor(m_desktop)));
    m_name->setPlaceholderText(namePlaceholder(m_desktop));
    const QString label = numberedLabel(m_desktop);
    m_name->setAccessibleName(QStringLiteral("Name of ") + label);
    m_aliases->setAccessibleName(QStringLiteral("Aliases of ") + label);
    m_color->setAccessibleName(QStringLiteral("Colour of ") + label);
    m_dim->setAccessibleName(QStringLiteral("Dim ") + label);
    m_remove->setAccessibleName(QStringLiteral("Remove the name of ") + label);
    m_currentBadge->setVisible(m_desktop.isCurrent);
    m_fullscreenBadge->setVisible(m_desktop.space.kind == SpaceKind::fullscreen);
    // Aliases, a shortcut and dimming need no name: the desktop keeps its label.
    if (m_recorder)
        m_recorder->sync();
    showChecked(*m_dim, m_desktop.isDimmed());
    m_remove->setVisible(m_desktop.hasRecord());
    if (IconPicker *picker = iconPicker())
        picker->setSelected(DesktopAppearance::symbolName(m_desktop));
}

// The outcome depends on the trimmed text: empty removes a stored name, the same name writes
// nothing, and another name goes to the catalog.
void DesktopRow::commitName()
{
    const QString name = trimmedSpacesAndTabs(m_name->text());
    if (name.isEmpty()) {
        // Only a name is removed by emptying its field; a record without one stays.
        if (m_desktop.hasName())
            remove();
        return;
    }
    // Typing "Mail " over a stored "Mail" ends here: nothing is written, and load() takes the
    // extra space out of the field again.
    if (m_desktop.hasName() && m_desktop.record->name == name) {
        load();
        return;
    }
    if (const auto renamed = m_catalog.rename(m_desktop.key, name); !renamed) {
        // m_desktop still holds the record from before the attempt, so load() puts the previous
        // name back.
        m_onError(renamed.error().description());
        load();
    } else {
        showStored(*m_name);
    }
}

void DesktopRow::commitAliases()
{
    const QString stored = m_desktop.record ? m_desktop.record->aliases.join(QStringLiteral(", ")) : QString();
    if (m_aliases->text() == stored)
        return;
    // Pieces of no length are dropped: "mail,,post," gives "mail" and "post". Spaces are left on,
    // so "mail, post" hands over " post" with its leading space. A cleared field passes an empty
    // list.
    QStringList pieces = m_aliases->text().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (const auto stored = m_catalog.setAliases(pieces, m_desktop.key); !stored) {
        m_onError(stored.error().description());
        load();
    } else {
        showStored(*m_aliases);
    }
}

// Asks the catalog instead of m_desktop, which stays old until the next setDesktop(). load() with
// keepEdited would skip this field while it has the focus. The field's address decides whether the
// name or the aliases are shown, and a key the catalog no longer finds leaves the text alone.
void DesktopRow::showStored(QLineEdit &field)
{
    // The field still has the focus after Return: it shows what was kept of the text.
    const auto stored = m_catalog.desktopForKey(m_desktop.key);
    if (!stored)
        return;
    const std::optional<DesktopRecord> &record = stored->record;
    field.setText(!record ? QString()
                  : &field == m_name ? record->name
                                     : record->aliases.join(QStringLiteral(", ")));
}

// Called before a colour or icon is stored; false means the caller must not go on, the error
// having been reported already.
bool DesktopRow::ensureNamed()
{
    // A full-screen desktop takes its application's name; any other keeps its label
    // and the catalog keeps the edit under a blank name.
    if (m_desktop.hasRecord() || m_desktop.space.kind != SpaceKind::fullscreen)
        return true;
    if (const auto renamed = m_catalog.rename(m_desktop.key, m_desktop.displayName()); !renamed) {
        m_onError(renamed.error().description());
        return false;
    }
    return true;
}

void DesktopRow::chooseColor(const QColor &color)
{
    if (!color.isValid() || !ensureNamed())
        return;
    m_catalog.setColor(hexString(color), m_desktop.key);
}

// Looked up among the popup's children instead of being stored, so there is no second pointer to
// clear when the popup goes.
IconPicker *DesktopRow::iconPicker() const
{
    return m_iconPopup ? m_iconPopup->findChild<IconPicker *>() : nullptr;
}

void DesktopRow::openIconPicker()
{
    // A call while the popup exists closes it, so the method works as a toggle. The pointer
    // becomes null only when the popup is destroyed, through the connection below.
    if (m_iconPopup) {
        m_iconPopup->close();
        return;
    }
    m_iconPopup = new QWidget(this, Qt::Popup);
    m_iconPopup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_iconPopup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *picker = new IconPicker(DesktopAppearance::symbolName(m_desktop), m_iconPopup);
    // Capturing this is sound because the picker belongs to the popup and the popup to the row, so
    // the callback goes no later than the row's children.
    picker->onPick = [this](const std::optional<QString> &symbol) { chooseIcon(symbol); };
    layout->addWidget(picker);
    connect(m_iconPopup, &QObject::destroyed, this, [this] { m_iconPopup = nullptr; });
    // The size is settled before the popup is placed and shown. Its top left corner goes to the
    // button's lower left one, at (0, 26) in the button's own coordinates.
    m_iconPopup->adjustSize();
    m_iconPopup->move(m_icon->mapToGlobal(QPoint(0, m_icon->height())));
    m_iconPopup->show();
    picker->setFocus(Qt::PopupFocusReason);
}

void DesktopRow::chooseIcon(const std::optional<QString> &symbol)
{
    if (ensureNamed())
        m_catalog.setIcon(symbol, m_desktop.key);
    // The popup closes even if ensureNamed() failed, so that it does not stay open over the error.
    if (m_iconPopup)
        m_iconPopup->close();
}

// The shortcut is kept apart from the catalog's record, so it is reset separately. commitName()
// also comes here when a stored name is emptied, and then the shortcut goes too. The row itself
// remains and changes with the next setDesktop().
void DesktopRow::remove()
{
    if (m_shortcuts)
        m_shortcuts->reset(desktopShortcutNames({m_desktop.key}));
    m_catalog.forgetKey(m_desktop.key);
}

} // namespace vorlune::app

#include "moc_DesktopRow.cpp"
