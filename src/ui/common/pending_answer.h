#pragma once

#include <coroutine>
#include <optional>
#include <utility>

namespace noonstride {

// One answer that a coroutine waits for and the screen gives later: a dialog's button, a sheet's
// result. `co_await answer.wait()` suspends until resolve() is called (an answer given before the
// coroutine suspends is kept). A new wait() while one is pending first resolves the pending one with
// `dismissed`. If the owner goes away without an answer, the waiting coroutine is never resumed: its
// screen is gone, so there is nothing left for it to do.
template<typename T> class PendingAnswer
{
public:
    explicit PendingAnswer(T dismissed) : m_dismissed(std::move(dismissed)) {}
    PendingAnswer(const PendingAnswer &) = delete;
    PendingAnswer &operator=(const PendingAnswer &) = delete;

    bool isPending() const { return m_armed; }

    auto wait()
    {
        resolve(m_dismissed);
        m_armed = true;
        m_value.reset();
        struct Awaiter
        {
            PendingAnswer &owner;
            bool await_ready() const noexcept { return owner.m_value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) noexcept { owner.m_waiter = handle; }
            T await_resume()
            {
                return std::exchange(owner.m_value, std::nullopt).value_or(owner.m_dismissed);
            }
        };
        return Awaiter{*this};
    }

    // Gives the answer; a coroutine already suspended on it runs until its next wait before this returns.
    void resolve(T value)
    {
        if (!m_armed)
            return;
        m_armed = false;
        m_value = std::move(value);
        if (m_waiter)
            std::exchange(m_waiter, nullptr).resume();
    }

private:
    T m_dismissed;
    bool m_armed = false;
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiter;
};

} // namespace noonstride
