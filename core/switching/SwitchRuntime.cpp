/*
 * Builds the callables a SwitchRuntime is filled with: three ways to run a task (global thread
 * pool, main event loop, or directly in the caller) and a query for whether a display is
 * animating.
 */
#include "core/switching/SwitchRuntime.h"

#include "core/spaces/EwmhSupport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace vorlune {

std::function<void(SwitchRuntime::Task)> SwitchRuntime::threadPool()
{
    return [](Task task) { QThreadPool::globalInstance()->start(std::move(task)); };
}

std::function<void(SwitchRuntime::Task)> SwitchRuntime::mainThread()
{
    return [](Task task) {
        // Without an application object there is no main loop to return to.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
        else
            task();
    };
}

std::function<void(SwitchRuntime::Task)> SwitchRuntime::inlineExecutor()
{
    return [](Task task) { task(); };
}

std::function<bool(const QString &)> SwitchRuntime::windowServerAnimation(EwmhSupport &api)
{
    // Holds a reference, so the EwmhSupport object must outlive each copy of this function.
    return [&api](const QString &displayUuid) { return api.isDisplayAnimating(displayUuid); };
}

} // namespace vorlune
