#include "Vorlune/widgets/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace vorlune::app {

namespace {

bool takesWheelForValue(const QObject *object)
{
    return (qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object))
        || qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object);
}

// Watches every widget under its root: new children join the watch, controls lose
// the focus a wheel step would give them, and a wheel step over an unfocused
// control goes on to its parent.
class WheelGuard : public QObject {
public:
    explicit WheelGuard(QWidget &root) : QObject(&root) { watch(root); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
                watch(*static_cast<QWidget *>(child));
            break;
        case QEvent::Polish: // a child watched while it was being built is complete now
            holdFocusAgainstWheel(*static_cast<QWidget *>(watched));
            break;
        case QEvent::Wheel:
            if (takesWheelForValue(watched) && !static_cast<QWidget *>(watched)->hasFocus()) {
                event->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watch(QWidget &widget)
    {
        widget.installEventFilter(this);
        holdFocusAgainstWheel(widget);
        for (QWidget *child : widget.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            watch(*child);
    }

    static void holdFocusAgainstWheel(QWidget &widget)
    {
        if (takesWheelForValue(&widget) && widget.focusPolicy() == Qt::WheelFocus)
            widget.setFocusPolicy(Qt::StrongFocus);
    }
};

} // namespace

void guardWheel(QWidget &root)
{
    new WheelGuard(root);
}

} // namespace vorlune::app
