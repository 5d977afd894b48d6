#include "Vorlune/widgets/WheelGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace vorlune::app {
namespace {

// One wheel step down over `target`. Sent by the program, it stays with the
// target: the journeys show a real step going on to the scrolling pane.
void wheelDown(QWidget &target)
{
    const QPointF at = QPointF(target.rect().center());
    QWheelEvent event(at, target.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &event);
}

TEST(WheelGuardTest, ControlsTakeTheWheelOnlyWithTheKeyboardFocus)
{
    QScrollArea area;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *field = new QLineEdit;
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    column->addWidget(field);
    column->addWidget(slider);
    area.setWidget(page);
    guardWheel(area);
    // Added after the guard, as panes add rows.
    auto *picker = new QComboBox;
    picker->addItems({"One", "Two", "Three"});
    auto *number = new QSpinBox;
    number->setValue(5);
    column->addWidget(picker);
    column->addWidget(number);
    area.resize(300, 200);
    area.show();
    QApplication::setActiveWindow(&area);
    field->setFocus();

    for (QWidget *control : std::initializer_list<QWidget *>{slider, picker, number}) {
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus) << control->metaObject()->className();
        wheelDown(*control);
    }
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(number->value(), 5);

    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus());
    wheelDown(*slider);
    EXPECT_NE(slider->value(), 50);
}

} // namespace
} // namespace vorlune::app
