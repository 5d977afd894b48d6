#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace vorlune {

// A lazily started coroutine that resumes whoever awaits it when it ends. The
// desktop overview's automation runs as one chain of these on the main thread:
// each pause suspends the chain and a timer resumes it, so the event loop keeps
// running in between. A chain whose pauses complete at once (a scripted driver)
// runs to its end inside the call that starts it.
template <typename T>
class AsyncTask;

namespace asyncdetail {

struct PromiseBase {
    std::coroutine_handle<> continuation;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> finished) noexcept
        {
            std::coroutine_handle<> next = finished.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    // Failures travel as std::expected values; an exception here is a programming error.
    void unhandled_exception() noexcept { std::terminate(); }
};

template <typename T>
struct Promise : PromiseBase {
    std::optional<T> value;

    AsyncTask<T> get_return_object();
    void return_value(T result) { value.emplace(std::move(result)); }
    T take() { return std::move(*value); }
};

template <>
struct Promise<void> : PromiseBase {
    AsyncTask<void> get_return_object();
    void return_void() {}
    void take() {}
};

// Owns nothing; its frame ends itself when the awaited task has finished.
struct Detached {
    struct promise_type {
        Detached get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

} // namespace asyncdetail

template <typename T>
class [[nodiscard]] AsyncTask {
public:
    using promise_type = asyncdetail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit AsyncTask(Handle handle) : m_handle(handle) {}
    AsyncTask(AsyncTask &&other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    AsyncTask &operator=(AsyncTask &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    AsyncTask(const AsyncTask &) = delete;
    AsyncTask &operator=(const AsyncTask &) = delete;
    ~AsyncTask() { reset(); }

    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept
    {
        m_handle.promise().continuation = awaiting;
        return m_handle;
    }
    T await_resume() { return m_handle.promise().take(); }

private:
    void reset()
    {
        if (m_handle)
            m_handle.destroy();
        m_handle = {};
    }

    Handle m_handle;
};

template <typename T>
AsyncTask<T> asyncdetail::Promise<T>::get_return_object()
{
    return AsyncTask<T>(AsyncTask<T>::Handle::from_promise(*this));
}

inline AsyncTask<void> asyncdetail::Promise<void>::get_return_object()
{
    return AsyncTask<void>(AsyncTask<void>::Handle::from_promise(*this));
}

namespace asyncdetail {

template <typename T>
Detached runDetached(AsyncTask<T> task, std::function<void(T)> done)
{
    T result = co_await task;
    if (done)
        done(std::move(result));
}

inline Detached runDetached(AsyncTask<void> task, std::function<void()> done)
{
    co_await task;
    if (done)
        done();
}

} // namespace asyncdetail

// Starts a task from code that is not a coroutine; `done` gets its result. The
// task's frame lives until it ends, so the objects it uses must too.
template <typename T>
void startAsync(AsyncTask<T> task, std::function<void(T)> done)
{
    asyncdetail::runDetached(std::move(task), std::move(done));
}

inline void startAsync(AsyncTask<void> task, std::function<void()> done)
{
    asyncdetail::runDetached(std::move(task), std::move(done));
}

} // namespace vorlune
