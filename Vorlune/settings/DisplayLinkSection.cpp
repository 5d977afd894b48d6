/*
 * Lets the user choose between separate desktops per display and desktops paired across displays,
 * and explains the choice in force. The constructor builds a two-button picker, an explanation and
 * a summary, and ends with sync(), which fills them from the settings and the catalog. A click
 * only stores the mode in the settings; the texts follow the next time sync() runs. When the
 * catalog reports one shared main display, the picker and the summary are hidden and a fixed
 * sentence takes the explanation's place.
 */
#include "Vorlune/settings/DisplayLinkSection.h"

#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/SettingRow.h"
#include "Vorlune/state/AppSettings.h"
#include "core/catalog/DesktopCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace vorlune::app {

QString displayLinkSummary(const DesktopCatalog &catalog)
{
    QStringList entries;
    for (const auto &[display, count] : catalog.userDesktopCountsPerDisplay())
        entries << display.name + QStringLiteral(": ") + QString::number(count);
    const int links = catalog.activeLinkCount();
    // The wording depends on the number: 0 gives "Nothing is linked yet.", 1 gives "One pair is
    // linked." and 3 gives "3 pairs are linked."
    const QString linked = links == 0   ? QStringLiteral("Nothing is linked yet.")
                           : links == 1 ? QStringLiteral("One pair is linked.")
                                        : QString::number(links) + QStringLiteral(" pairs are linked.");
    return QStringLiteral("Desktops per display: ") + entries.join(QStringLiteral(", ")) + QStringLiteral(". ")
        + linked + QStringLiteral(" Use the Board's New Desktop button if a display needs one more to link to.");
}

DisplayLinkSection::DisplayLinkSection(AppSettings &settings, DesktopCatalog &catalog, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_catalog(catalog)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_picker = new QWidget(this);
    auto *row = new QHBoxLayout(m_picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Displays"), m_picker));
    row->addStretch(1);
    const auto segment = [this, row](DisplayLinkMode mode) {
        auto *button = new QPushButton(displayLinkModeTitle(mode), m_picker);
        button->setCheckable(true);
        // Both buttons share m_picker as parent, which is what makes auto-exclusion treat them as
        // one group: checking one unchecks the other.
        button->setAutoExclusive(true);
        connect(button, &QPushButton::toggled, this, [this, mode](bool on) {
            // The button that loses its check also emits toggled, with false. Only the newly
            // checked one may store its mode.
            if (on)
                m_settings.setDisplayLinkMode(mode);
        });
        row->addWidget(button);
        return button;
    };
    m_independent = segment(DisplayLinkMode::independent);
    m_linked = segment(DisplayLinkMode::linked);
    column->addWidget(m_picker);
    m_explanation = secondaryLabel(QString(), TextStyle::subheadline, this);
    column->addWidget(m_explanation);
    m_summary = secondaryLabel(QString(), TextStyle::subheadline, this);
    column->addWidget(m_summary);
    sync();
}

bool DisplayLinkSection::sharedDesktops() const
{
    // Without a snapshot the answer is false, so the picker stays on offer until the catalog has
    // one to ask.
    return m_catalog.snapshot() && m_catalog.snapshot()->isSharedMainDisplay();
}

void DisplayLinkSection::sync()
{
    const bool shared = sharedDesktops();
    const bool linked = m_settings.displayLinkMode() == DisplayLinkMode::linked;
    m_picker->setVisible(!shared);
    showChecked(*(linked ? m_linked : m_independent), true);
    if (shared) {
        m_explanation->setText(sharedText);
    } else if (linked) {
        m_explanation->setText(QStringLiteral(
            "You choose which desktops belong together, below. A linked pair has one name on both screens, and "
            "saying it, clicking it or pressing its number moves both displays at once. Nothing is linked until "
            "you link it, and everything you do not link carries on as before."));
    } else {
        m_explanation->setText(QStringLiteral("Every display has its own desktops and its own names. Switching moves "
                                              "the display you are on and leaves the others where they are."));
    }
    // The counts and links matter only where pairs can be made, so the summary needs the linked
    // mode and separate desktops. Its text is left alone while hidden.
    m_summary->setVisible(linked && !shared);
    if (linked && !shared)
        m_summary->setText(displayLinkSummary(m_catalog));
}

} // namespace vorlune::app

#include "moc_DisplayLinkSection.cpp"
