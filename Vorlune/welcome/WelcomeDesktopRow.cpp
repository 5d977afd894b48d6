/*
 * Lets the user name and colour one desktop, writing each choice straight to the catalog under the
 * desktop's key. The row works on a copy of the desktop taken at construction and does not follow
 * later changes, so its owner replaces it to show new data. Names are stored by commitName() when
 * editing finishes, or by chooseColor() when a swatch is picked before the desktop has a name.
 */
#include "Vorlune/welcome/WelcomeDesktopRow.h"

#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"
#include "core/catalog/DesktopCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace vorlune::app {

namespace {

// A 14-point disc in its colour (grey when the text is no colour), ringed when chosen.
QIcon swatchIcon(const QString &text, bool chosen, const QColor &ink)
{
    // 28 device pixels at a ratio of 2 make 14 logical ones, and the coordinates below are
    // logical.
    QPixmap pixmap(28, 28);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorFromHex(text).value_or(Theme::unreadableSwatch));
    painter.drawEllipse(QRectF(0, 0, 14, 14));
    if (chosen) {
        QColor ring = ink;
        ring.setAlphaF(0.8);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 wide pen is centred on a circle from 1 to 13, so the ring covers up to 0 and 14:
        // it meets the disc's edge and is not cut off by the pixmap.
        painter.drawEllipse(QRectF(1, 1, 12, 12));
    }
    return QIcon(pixmap);
}

// Strips only spaces and tabs, and only at the ends: "  My mail " becomes "My mail". Text made of
// nothing else comes back empty, which callers take as no name.
QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

WelcomeDesktopRow::WelcomeDesktopRow(DesktopCatalog &catalog, const Desktop &desktop, const QStringList &palette,
                                     QWidget *parent)
    : QWidget(parent), m_catalog(catalog), m_desktop(desktop)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 2, 20, 2);
    row->setSpacing(10);
    row->addWidget(new DesktopGlyph(desktop, 15, this));
    m_name = new QLineEdit(this);
    m_name->setMaximumWidth(220);
    m_name->setPlaceholderText(desktop.displayName());
    m_name->setAccessibleName(QStringLiteral("Name of ") + numberedLabel(desktop));
    // setText() leaves the field unmodified, so a fresh row does not count as being edited until
    // the user types.
    m_name->setText(desktop.record ? desktop.record->name : QString());
    // The commit comes first, so a listener to editingEnded finds isEditing() false.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        commitName();
        emit editingEnded();
    });
    row->addWidget(m_name);
    // Every row keeps the badge's place, so the colours of all rows line up.
    auto *badge = new QLabel(QStringLiteral("current"), this);
    badge->setObjectName(QStringLiteral("currentBadge"));
    Theme::scaleText(*badge, 0.8);
    badge->setContentsMargins(6, 2, 6, 2);
    QColor fill = Palette::accent();
    fill.setAlphaF(0.2);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(fill.name(QColor::HexArgb)));
    QSizePolicy keepPlace = badge->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    badge->setSizePolicy(keepPlace);
    badge->setVisible(desktop.isCurrent);
    row->addWidget(badge);
    // With no stored colour this is empty and equals no palette entry, so no swatch starts checked
    // or ringed.
    const std::optional<QString> stored = desktop.record ? desktop.record->color : std::nullopt;
    const QColor ink = this->palette().color(QPalette::WindowText);
    for (const QString &colour : palette) {
        auto *swatch = new QToolButton(this);
        swatch->setAutoRaise(true);
        swatch->setIcon(swatchIcon(colour, stored == colour, ink));
        swatch->setIconSize(QSize(14, 14));
        swatch->setToolTip(colour);
        swatch->setAccessibleName(Palette::swatchName(colour));
        // One colour of the row at a time, chosen however the user checks it.
        swatch->setCheckable(true);
        swatch->setAutoExclusive(true);
        swatch->setChecked(stored == colour);
        // Connected after setChecked(), so showing the stored colour does not store it again.
        // Picking another swatch also unchecks the old one; that signal arrives with on false and
        // is ignored.
        connect(swatch, &QToolButton::toggled, this, [this, colour](bool on) {
            if (on)
                chooseColor(colour);
        });
        row->addWidget(swatch);
        m_swatches.append(swatch);
    }
    row->addStretch(1);
}

bool WelcomeDesktopRow::isEditing() const
{
    // Both parts are needed: focus alone is no edit, and a field without focus has nobody typing
    // in it.
    return m_name->hasFocus() && m_name->isModified();
}

void WelcomeDesktopRow::commitName()
{
    // Cleared before the rename. After Return the field still has the focus, so with the flag set
    // a rebuild caused by the rename would be put off.
    m_name->setModified(false);
    const QString name = trimmedSpacesAndTabs(m_name->text());
    // Blank text renames nothing: a stored name is not erased this way.
    if (name.isEmpty())
        return;
    [[maybe_unused]] const auto renamed = m_catalog.rename(m_desktop.key, name);
}

void WelcomeDesktopRow::chooseColor(const QString &color)
{
    // A name typed but not yet stored goes first. Without one the desktop is coloured
    // all the same and keeps its label.
    if (!m_catalog.desktopForKey(m_desktop.key).value_or(m_desktop).hasName()) {
        const QString typed = trimmedSpacesAndTabs(m_name->text());
        // A refused name gets the focus back so it can be corrected, and the colour is stored
        // below all the same.
        if (!typed.isEmpty() && !m_catalog.rename(m_desktop.key, typed))
            m_name->setFocus();
        m_name->setModified(false);
    }
    m_catalog.setColor(color, m_desktop.key);
}

} // namespace vorlune::app

#include "moc_WelcomeDesktopRow.cpp"
