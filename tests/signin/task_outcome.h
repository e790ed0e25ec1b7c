#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride::testing {

// The end of a task: its value or its exception. QCoro::waitFor never returns from a task that throws,
// so the tests wait for this instead.
template<typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T> QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

// Runs the task to its end; the exception it raised, if any.
inline std::exception_ptr runToEnd(QCoro::Task<> task)
{
    // A task cannot return an exception_ptr itself (QCoro keeps its own in the same variant).
    struct Ended
    {
        std::exception_ptr error;
    };
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<Ended> {
        Ended ended;
        try {
            co_await std::move(inner);
        } catch (...) {
            ended.error = std::current_exception();
        }
        co_return ended;
    };
    return QCoro::waitFor(wrapped(std::move(task))).error;
}

template<typename T> Outcome<T> runToEnd(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

} // namespace noonstride::testing
