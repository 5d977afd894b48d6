/*
 * Builds one grid row per capability, then a fixed note about desktops shared by all screens. The
 * constructor creates the mark and status labels empty, keeps pointers to them in m_rows, and ends
 * with refresh(), which fills them in. Availability is not stored: refresh() and statusText() ask
 * the m_isAvailable callback again on each call, so an answer that has changed shows up at the
 * next refresh.
 */
#include "Vorlune/welcome/CapabilitiesStep.h"

#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

QLabel *secondary(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    fadeText(*label);
    return label;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

// The callback must hold a function: refresh() at the end of this constructor already calls it,
// and an empty std::function throws.
CapabilitiesStep::CapabilitiesStep(std::function<bool(Capability)> isAvailable, QWidget *parent)
    : QWidget(parent), m_isAvailable(std::move(isAvailable))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::pagePadding, Theme::pagePadding, Theme::pagePadding, Theme::pagePadding);
    column->setSpacing(14);
    for (Capability capability : allCapabilities()) {
        auto *row = new QGridLayout;
        row->setHorizontalSpacing(10);
        row->setVerticalSpacing(2);
        auto *mark = new QLabel(this);
        mark->setFixedWidth(20);
        // Mark and status each span both grid rows, so the title and the purpose stack between
        // them in column 1.
        row->addWidget(mark, 0, 0, 2, 1, Qt::AlignTop);
        row->addWidget(heading(capabilityTitle(capability), this), 0, 1);
        row->addWidget(secondary(capabilityPurpose(capability), this), 1, 1);
        auto *status = new QLabel(this);
        status->setObjectName(QStringLiteral("status"));
        status->setWordWrap(true);
        status->setMaximumWidth(220);
        status->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(status, 0, 2, 2, 1, Qt::AlignTop | Qt::AlignRight);
        row->setColumnStretch(1, 1);
        column->addLayout(row);
        // The labels are children of this widget, so these raw pointers stay good as long as the
        // step itself.
        m_rows.append({capability, mark, status});
    }

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    // X11 gives every screen the same desktops; there is nothing to turn on.
    auto *shared = new QGridLayout;
    shared->setHorizontalSpacing(10);
    // This row has no mark; the empty 20 pixel column stands in for one, so its text lines up with
    // the capability rows above.
    shared->setColumnMinimumWidth(0, 20);
    shared->addWidget(heading(QStringLiteral("Screens share their desktops"), this), 0, 1);
    shared->addWidget(secondary(QStringLiteral("Every screen shows the same desktop, so a switch changes them all, "
                                               "and each desktop has one name for every screen."),
                                this),
                      1, 1);
    column->addLayout(shared);

    column->addStretch(1);
    refresh();
}

QString CapabilitiesStep::statusText(Capability capability) const
{
    return m_isAvailable(capability) ? availableText : capabilityRemedy(capability);
}

void CapabilitiesStep::refresh()
{
    for (const Row &row : m_rows) {
        const bool available = m_isAvailable(row.capability);
        row.mark->setText(available ? QStringLiteral("\u2714") : QStringLiteral("\u25CB"));
        // The palette is read at each call, so the colour follows the one in force at that
        // refresh.
        setTextColor(*row.mark, available ? Palette::green() : palette().color(QPalette::PlaceholderText));
        row.status->setText(statusText(row.capability));
        setTextColor(*row.status, available ? Palette::green() : palette().color(QPalette::WindowText));
    }
}

} // namespace vorlune::app

#include "moc_CapabilitiesStep.cpp"
