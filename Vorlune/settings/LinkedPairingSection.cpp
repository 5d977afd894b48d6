/*
 * Shows a row for each regular desktop of the first display, with a picker per other display that
 * says which desktop it is linked to. sync() throws the rows away and builds them again from the
 * catalog, so no link state is kept in the widgets. A picked entry goes to choose(), which
 * unlinks, links with an existing desktop, or starts adding a new one. Adding may finish later:
 * m_creatingFor marks the desktop meanwhile and disables the pickers until finishCreating() clears
 * it, rebuilds the rows and reports a failure.
 */
#include "Vorlune/settings/LinkedPairingSection.h"

#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/DesktopBadge.h"
#include "Vorlune/widgets/Palette.h"
#include "core/catalog/DesktopCatalog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

// Keeps only desktops of the user kind, in the display's order, so other kinds of space appear
// neither as rows nor as choices.
QList<Desktop> regularDesktops(const DisplayDesktops &display)
{
    QList<Desktop> regular;
    for (const Desktop &desktop : display.desktops) {
        if (desktop.space.kind == SpaceKind::user)
            regular.append(desktop);
    }
    return regular;
}

QString sameNameButtonText(int count)
{
    if (count == 1)
        return QStringLiteral("Link the one that already has that name on both displays");
    return QStringLiteral("Link the ") + QString::number(count)
        + QStringLiteral(" that already have the same name on both displays");
}

} // namespace

LinkedPairingSection::LinkedPairingSection(DesktopCatalog &catalog, LinkWithNewDesktop linkWithNewDesktop,
                                           Alerts &alerts, QWidget *parent)
    : QWidget(parent), m_catalog(catalog), m_linkWithNewDesktop(std::move(linkWithNewDesktop)), m_alerts(alerts)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_rows = new QWidget(this);
    new QVBoxLayout(m_rows);
    m_rows->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    m_sameName = new QPushButton(this);
    // The links object is fetched from the catalog at each click. The rows are not rebuilt here;
    // they change at the next sync().
    connect(m_sameName, &QPushButton::clicked, this, [this] { m_catalog.links().linkSameNamedDesktops(); });
    column->addWidget(m_sameName, 0, Qt::AlignLeft);
    m_footer = secondaryLabel(QString(), TextStyle::subheadline, this);
    column->addWidget(m_footer);
    sync();
}

void LinkedPairingSection::sync()
{
    m_pickers.clear();
    QLayout *rows = m_rows->layout();
    while (QLayoutItem *item = rows->takeAt(0)) {
        // The deletion has to be deferred. choose() can be running from a picker's own signal and,
        // after calling sync(), still reads the desktop and display id held by that picker's
        // connection; deleting the row at once would destroy both under it.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<DisplayDesktops> &displays = m_catalog.displays();
    // The code below takes the first display, which needs a list that is not empty.
    if (displays.isEmpty())
        return;
    const DisplayDesktops &first = displays.first();
    const QList<DisplayDesktops> others = displays.mid(1);

    for (const Desktop &desktop : regularDesktops(first)) {
        auto *row = new QWidget(m_rows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(12);
        auto *block = new QWidget(row);
        block->setFixedWidth(230);
        auto *blockLine = new QHBoxLayout(block);
        blockLine->setContentsMargins(0, 0, 0, 0);
        blockLine->setSpacing(7);
        auto *mark = new QLabel(block);
        mark->setPixmap(DesktopBadge::icon(desktop, 18).pixmap(18, 18));
        blockLine->addWidget(mark);
        auto *name = new QLabel(m_catalog.spaceNameOf(desktop), block);
        // Names are typed by users, so plain text keeps one that looks like markup from being
        // rendered as such.
        name->setTextFormat(Qt::PlainText);
        blockLine->addWidget(name);
        if (desktop.isLinked()) {
            auto *badge = new QLabel(QStringLiteral("linked"), block);
            QColor fill = Palette::amber();
            fill.setAlphaF(0.16);
            badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; padding: 2px 6px; }")
                                     .arg(Palette::amber().name(), fill.name(QColor::HexArgb)));
            blockLine->addWidget(badge);
        }
        if (m_creatingFor == desktop.spaceKey)
            blockLine->addWidget(secondaryLabel(QStringLiteral("adding a desktop\u2026"), TextStyle::callout, block));
        blockLine->addStretch(1);
        line->addWidget(block);

        for (const DisplayDesktops &other : others) {
            auto *choice = new QWidget(row);
            auto *choiceColumn = new QVBoxLayout(choice);
            choiceColumn->setContentsMargins(0, 0, 0, 0);
            choiceColumn->setSpacing(1);
            choiceColumn->addWidget(secondaryLabel(other.name, TextStyle::callout, choice));
            auto *picker = new QComboBox(choice);
            picker->setAccessibleName(QStringLiteral("Desktop on ") + other.name);
            // The entry exists only when the owner supplied a way to add desktops. Its text quotes
            // the name when the catalog has a record for this desktop, and otherwise speaks only
            // of linking to it.
            if (m_linkWithNewDesktop) {
                picker->addItem(m_catalog.hasSpaceRecordOf(desktop)
                                    ? QStringLiteral("New desktop called \"") + m_catalog.spaceNameOf(desktop)
                                        + QStringLiteral("\"")
                                    : QStringLiteral("New desktop, linked to this one"),
                                newDesktopTag);
            }
            picker->addItem(QStringLiteral("Not linked"), notLinkedTag);
            for (const Desktop &candidate : regularDesktops(other)) {
                // Desktops linked under another key are left out, so a link made elsewhere cannot
                // be taken over from here. One sharing this desktop's key stays in the list, so
                // the present partner can be shown as selected.
                if (!candidate.isLinked() || candidate.key == desktop.key)
                    picker->addItem(m_catalog.spaceNameOf(candidate), candidate.spaceKey);
            }
            const auto partner = m_catalog.links().linkPartnerOf(desktop, other.display.uuid);
            // Without a partner the "Not linked" entry is selected. If the partner is not among
            // the entries, findData() gives -1 and the picker shows no selection.
            picker->setCurrentIndex(picker->findData(partner ? partner->spaceKey : notLinkedTag));
            // One addition at a time: while any desktop is waiting for its new partner, every
            // picker is disabled, not just those in its row.
            picker->setEnabled(!m_creatingFor);
            const QString uuid = other.display.uuid;
            // The activated signal comes from the user's choice and not from setCurrentIndex()
            // above, so building the rows never changes a link. Desktop and display id are
            // captured by value because the loop variables are gone by then.
            connect(picker, &QComboBox::activated, this, [this, picker, desktop, uuid](int index) {
                choose(desktop, uuid, picker->itemData(index).toString());
            });
            choiceColumn->addWidget(picker);
            line->addWidget(choice, 1);
            m_pickers.append(picker);
        }
        rows->addWidget(row);
    }

    const int sameNames = m_catalog.links().sameNameLinkCount();
    // At zero the button is hidden, so its text for that count is not seen.
    m_sameName->setVisible(sameNames > 0);
    m_sameName->setText(sameNameButtonText(sameNames));
    // With several other displays the sentence names just the first of them.
    const QString otherName = others.isEmpty() ? QStringLiteral("the other display") : others.first().name;
    m_footer->setText(QStringLiteral("Pick the desktop on ") + otherName + QStringLiteral(" that belongs with each one on ")
                      + first.name
                      + QStringLiteral(". A linked pair has one name: say it, click it or press its number and both "
                                       "displays go there together. Everything else stays on its own display, and "
                                       "unlinking gives each desktop its own name back."));
}

// The tag is either one of the two reserved tags or the spaceKey of the desktop to link with. The
// reserved ones are tested first, so only a real key reaches link().
void LinkedPairingSection::choose(const Desktop &desktop, const QString &displayUuid, const QString &tag)
{
    if (m_creatingFor)
        return;
    if (tag == notLinkedTag) {
        // A desktop that has no link id has nothing to undo, so choosing "Not linked" for it
        // changes nothing.
        if (const auto id = desktop.linkId())
            m_catalog.links().unlinkLinkId(*id, displayUuid);
        return;
    }
    if (tag == newDesktopTag) {
        if (!m_linkWithNewDesktop)
            return;
        // The mark is set and the rows rebuilt before the request goes out, so the waiting text
        // and the disabled pickers are in place even if the answer arrives during the call itself.
        m_creatingFor = desktop.spaceKey;
        m_errorText.reset();
        sync();
        // The answer may come after this section has been destroyed; the guarded pointer is null
        // then and the answer is dropped.
        QPointer<LinkedPairingSection> self(this);
        m_linkWithNewDesktop(desktop, DisplayId{displayUuid}, [self](const std::optional<QString> &error) {
            if (self)
                self->finishCreating(error);
        });
        return;
    }
    const auto linked = m_catalog.links().link(desktop, tag, displayUuid);
    // Needed after a refusal too: the picker already displays what the user picked, and the
    // rebuild returns it to the partner the catalog holds.
    sync();
    if (!linked) {
        const QString title = QStringLiteral("Could not link the desktops");
        m_alerts.post({title, linked.error().description(), title}, this);
    }
}

void LinkedPairingSection::finishCreating(const std::optional<QString> &error)
{
    // The mark must be cleared before sync(), or the rebuilt pickers would stay disabled and the
    // waiting text would remain.
    m_creatingFor.reset();
    m_errorText = error;
    sync();
    if (error) {
        const QString title = QStringLiteral("Could not add a desktop");
        m_alerts.post({title, *error, title}, this, nullptr, [self = QPointer(this)] {
            if (self)
                self->m_errorText.reset();
        });
    }
}

} // namespace vorlune::app

#include "moc_LinkedPairingSection.cpp"
