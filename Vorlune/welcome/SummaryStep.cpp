/*
 * Lays out the closing page: a large tick, a title, the shortcut recorders and a pointer to the
 * tray menu. All of it is built in the constructor and owned through Qt parents, so the class
 * keeps no members and has nothing to refresh.
 */
#include "Vorlune/welcome/SummaryStep.h"

#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/input/ShortcutRecorder.h"
#include "Vorlune/widgets/Theme.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vorlune::app {

SummaryStep::SummaryStep(GlobalShortcuts *shortcuts, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::pagePadding, Theme::pagePadding, Theme::pagePadding, Theme::pagePadding);
    column->setSpacing(16);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // centred vertically.
    column->addStretch(1);
    auto *mark = new QLabel(QStringLiteral("\u2714"), this);
    Theme::scaleText(*mark, 3);
    setTextColor(*mark, Palette::green());
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("You're set"), this);
    Theme::scaleText(*title, 1.4, QFont::DemiBold);
    column->addWidget(title, 0, Qt::AlignHCenter);
    // The recorders take the shortcuts by reference, so a null pointer must skip the whole form;
    // the tick, title and closing line remain.
    if (shortcuts) {
        auto *recorders = new QWidget(this);
        recorders->setMinimumWidth(340);
        auto *form = new QFormLayout(recorders);
        form->setRowWrapPolicy(QFormLayout::DontWrapRows);
        // Fields grow to fill the form, so both recorders use the width that the 340 pixel minimum
        // leaves beside the labels.
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        form->setSpacing(10);
        form->addRow(QStringLiteral("Listen for a desktop name"),
                     new ShortcutRecorder(*shortcuts, ShortcutName::voiceListen, recorders));
        form->addRow(QStringLiteral("Board"), new ShortcutRecorder(*shortcuts, ShortcutName::quickSwitcher, recorders));
        column->addWidget(recorders, 0, Qt::AlignHCenter);
    }
    auto *rest = new QLabel(QStringLiteral("Everything else lives in the tray icon's menu."), this);
    column->addWidget(rest, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace vorlune::app

#include "moc_SummaryStep.cpp"
