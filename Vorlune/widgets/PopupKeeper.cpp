/*
 * Filters the application's events and refuses a Close sent to the active popup while the
 * application is turning inactive.
 */
#include "Vorlune/widgets/PopupKeeper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

namespace vorlune::app {

PopupKeeper::PopupKeeper(QObject *parent)
    : QObject(parent), m_toldState(QGuiApplication::applicationState())
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_toldState = state; });
    qApp->installEventFilter(this);
}

bool PopupKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const QWidget *popup = QApplication::activePopupWidget();
    // True only between Qt's change of state and its signal; once m_toldState catches up, closes
    // pass through again.
    const bool deactivating = QGuiApplication::applicationState() == Qt::ApplicationInactive
        && m_toldState != Qt::ApplicationInactive;
    if (popup && deactivating && watched == popup) {
        // Close events start out accepted; ignoring this one makes the popup's close() fail.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vorlune::app
