#pragma once

#include "core/spaces/WindowPictureSource.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <chrono>
#include <condition_variable>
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
    void setHeldElsewhere(const void *holder, qsizetype bytes) override { m_cache.setHeldElsewhere(holder, bytes); }
    std::optional<QString> problem() const override;
    void setActive(bool active) override;
    void captureShown(std::function<void()> done) override;

    std::optional<WindowApplication> application(quint32 window) const override;
    std::optional<quint64> windowChanges() override;
    void watchWindows(std::function<void()> changed) override;

    // How long windowChanges() waits for the thread to take in what the server sent.
    static constexpr std::chrono::milliseconds settleWait{50};
    // How long the windows stay unchanged before the watcher is told of changes.
    static constexpr std::chrono::milliseconds windowsQuiet{1000};
    // The longest the watcher waits while changes keep coming.
    static constexpr std::chrono::milliseconds windowsLongest{3000};
    // How long the thread leaves the server's events unread after reading some:
    // desktops switched one after another wake it a few times a second, not at
    // each switch.
    static constexpr std::chrono::milliseconds eventsWait{250};

private:
    class Worker;
    void wake();

    WindowPictureCache m_cache;
    mutable std::mutex m_lock;
    std::optional<QString> m_problem;
    QList<std::function<void()>> m_requests;
    bool m_stopping = false;
    bool m_active = false;
    bool m_ended = false;            // the thread stopped following the windows
    quint64 m_changes = 0;
    quint64 m_settleAsked = 0;
    quint64 m_settled = 0;
    std::condition_variable m_settledNow;
    std::function<void()> m_watcher;
    QHash<quint32, WindowApplication> m_applications;
    int m_wakeFd = -1;
    std::unique_ptr<Worker> m_worker;
    std::thread m_thread;
};

} // namespace vorlune::x11
