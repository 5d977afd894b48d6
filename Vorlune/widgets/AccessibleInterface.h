#pragma once

#include <QAccessible>
#include <QString>

namespace vorlune::app {

// Has a screen reader read every widget of class `Widget` through `Interface` (a
// QAccessibleWidget made from a `Widget *`), for a widget Qt would read by its base
// class alone: a plain QWidget it reads as a filler without actions, a checkable tool
// button as a check box. Called in the widget's constructor, so it holds wherever the
// widget is used; Qt asks the factories about each class of a widget's ancestry, its
// own first, when a reader first asks for the widget.
template <class Widget, class Interface>
void useAccessibleInterface()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            if (className != QLatin1String(Widget::staticMetaObject.className()))
                return nullptr;
            return new Interface(static_cast<Widget *>(object));
        });
        return true;
    }();
    (void)installed;
}

} // namespace vorlune::app
