#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vorlune::app::test {

// A press and a release of the left button at a point of the widget.
inline void click(QWidget &widget, QPointF at)
{
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    }
}

} // namespace vorlune::app::test
