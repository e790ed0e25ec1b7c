/*
 * Turns the QML pickers into awaitable questions. Each ask method takes its wait before it emits
 * the signal that opens a picker. Each answer method resolves that wait, and a day or time that
 * does not exist counts as a dismissal, e.g. day 30 of month 2.
 */
#include "date_time_prompt.h"

namespace noonstride {

QCoro::Task<std::optional<QDate>> DateTimePrompt::askDate(QDate first, QDate last, QDate selected)
{
    auto answer = m_date.wait();
    Q_EMIT dateAsked(first.year(), first.month(), first.day(), last.year(), last.month(), last.day(),
                     selected.year(), selected.month(), selected.day());
    co_return co_await answer;
}

QCoro::Task<std::optional<QTime>> DateTimePrompt::askTime(QTime selected)
{
    auto answer = m_time.wait();
    Q_EMIT timeAsked(selected.hour(), selected.minute());
    co_return co_await answer;
}

void DateTimePrompt::answerDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    m_date.resolve(date.isValid() ? std::optional<QDate>(date) : std::nullopt);
}

void DateTimePrompt::answerTime(int hour, int minute)
{
    const QTime time(hour, minute);
    m_time.resolve(time.isValid() ? std::optional<QTime>(time) : std::nullopt);
}

} // namespace noonstride
