/*
 * Builds a row for a stored desktop record and carries out the two actions it offers. The
 * constructor lays out the icon, the texts and both buttons from its own copy of the orphan.
 * Opening the menu refills it from the catalog, and a chosen entry leads to assignTo, which
 * changes the catalog first and the shortcuts after. Deleting resets the shortcuts first and then
 * has the catalog forget the key. The shortcuts pointer may be null, and then only the catalog is
 * changed.
 */
#include "Vorlune/settings/OrphanRow.h"

#include "Vorlune/widgets/DesktopIcon.h"

#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/state/ShortcutNames.h"
#include "core/catalog/DesktopCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorlune::app {

std::optional<QString> lastSeenText(const DesktopRecord &record)
{
    if (!record.lastSeen)
        return std::nullopt;
    // The stored index counts from zero, so index 2 reads "position 3". A place without a display
    // name reads "a display".
    return QStringLiteral("Last seen on ") + record.lastSeen->displayName.value_or(QStringLiteral("a display"))
        + QStringLiteral(", position ") + QString::number(record.lastSeen->indexOnDisplay + 1);
}

OrphanRow::OrphanRow(Orphan orphan, DesktopCatalog &catalog, GlobalShortcuts *shortcuts,
                     std::function<void(const QString &)> onError, QWidget *parent)
    : QWidget(parent), m_orphan(std::move(orphan)), m_catalog(catalog), m_shortcuts(shortcuts),
      m_onError(std::move(onError))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    // The stored icon, or a dashed question mark; never the symbol the name would give.
    m_mark = new QLabel(this);
    m_mark->setFixedSize(26, 26);
    m_mark->setProperty("symbol", m_orphan.record.icon.value_or(QStringLiteral("questionmark.square.dashed")));
    QPixmap mark(26, 26);
    // A new pixmap has undefined content, so it is cleared before the symbol is painted over it.
    mark.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&mark);
        const QColor secondary = palette().color(QPalette::PlaceholderText);
        // When the symbol cannot be painted, a plain "?" takes its place.
        if (!DesktopIcon::paintSymbol(painter, QRectF(3, 3, 20, 20), m_mark->property("symbol").toString(), secondary)) {
            painter.setPen(secondary);
            painter.drawText(QRectF(0, 0, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        }
    }
    m_mark->setPixmap(mark);
    layout->addWidget(m_mark);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_name = secondaryLabel(m_orphan.record.name, TextStyle::callout, this);
    texts->addWidget(m_name);
    if (const auto seen = lastSeenText(m_orphan.record)) {
        m_lastSeen = secondaryLabel(*seen, TextStyle::callout, this);
        QFont font = m_lastSeen->font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        m_lastSeen->setFont(font);
        texts->addWidget(m_lastSeen);
    }
    layout->addLayout(texts);
    layout->addStretch(1);

    m_menu = new QMenu(this);
    m_assign = new QToolButton(this);
    m_assign->setText(QStringLiteral("Assign to…"));
    m_assign->setPopupMode(QToolButton::InstantPopup);
    m_assign->setMenu(m_menu);
    m_assign->setFixedWidth(130);
    // The menu stays empty until it is about to show, so its entries reflect the catalog at that
    // moment.
    connect(m_menu, &QMenu::aboutToShow, this, &OrphanRow::assignMenu);
    layout->addWidget(m_assign);

    m_delete = new QToolButton(this);
    m_delete->setText(QStringLiteral("Delete"));
    m_delete->setAutoRaise(true);
    m_delete->setToolTip(QStringLiteral("Delete this name"));
    connect(m_delete, &QToolButton::clicked, this, &OrphanRow::remove);
    layout->addWidget(m_delete);
}

QMenu *OrphanRow::assignMenu()
{
    m_menu->clear();
    for (const DisplayDesktops &display : m_catalog.displays()) {
        m_menu->addSection(display.name);
        for (const Desktop &desktop : display.desktops) {
            if (desktop.hasName())
                continue;
            // The action keeps its own copy of the desktop, since it runs after the loop variable
            // is gone.
            m_menu->addAction(desktop.displayName(), this, [this, desktop] { assignTo(desktop); });
        }
    }
    return m_menu;
}

void OrphanRow::assignTo(const Desktop &desktop)
{
    const Orphan orphan = m_orphan;
    // On failure the error text goes to m_onError and the shortcuts stay as they were.
    if (const auto moved = m_catalog.reattachOrphan(orphan.key, desktop.key); !moved) {
        m_onError(moved.error().description());
        return;
    }
    if (m_shortcuts) {
        const QString from = desktopShortcutName(orphan.key);
        const QString to = desktopShortcutName(desktop.key);
        if (const auto combination = m_shortcuts->combination(from)) {
            // A combination the target already has wins. The orphan's own is reset in both cases,
            // so it does not stay behind under the old key.
            if (!m_shortcuts->combination(to))
                m_shortcuts->setCombination(to, combination);
            m_shortcuts->reset({from});
        }
    }
    if (onReattached)
        onReattached(orphan.key, desktop.key);
}

void OrphanRow::remove()
{
    if (m_shortcuts)
        m_shortcuts->reset(desktopShortcutNames({m_orphan.key}));
    m_catalog.forgetDesktop(m_orphan.key);
}

} // namespace vorlune::app

#include "moc_OrphanRow.cpp"
