#pragma once

#include "core/spaces/WindowPictureSource.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlune::x11 {

// Window pictures through the Composite extension, on a thread of its own with
// its own X connection, so that nothing here ever waits on the main thread.
// Every managed window is redirected (automatically: the server still draws the
// screen) and, while shown, its off-screen contents are held; a hidden window's
// held contents are those it last showed, which is how the windows of a desktop
// the user leaves are pictured.
class CompositeWindowPictures : public WindowPictureSource {
public:
    explicit CompositeWindowPictures(QByteArray displayName = {}, qsizetype budget = WindowPictureCache::defaultBudget);
    ~CompositeWindowPictures() override;
    CompositeWindowPictures(const CompositeWindowPictures &) = delete;
    CompositeWindowPictures &operator=(const CompositeWindowPictures &) = delete;

    const WindowPictureCache &cache() const override { return m_cache; }
    std::optional<QString> problem() const override;
    void setActive(bool active) override;
    void captureShown(std::function<void()> done) override;

    std::optional<WindowApplication> application(quint32 window) const override;

private:
    class Worker;
    void wake();

    WindowPictureCache m_cache;
    mutable std::mutex m_lock;
    std::optional<QString> m_problem;
    QList<std::function<void()>> m_requests;
    bool m_stopping = false;
    bool m_active = false;
    QHash<quint32, WindowApplication> m_applications;
    int m_wakeFd = -1;
    std::unique_ptr<Worker> m_worker;
    std::thread m_thread;
};

} // namespace vorlune::x11
