/*
 * Tracks a selected date, kept within [first, last], and a shown month that can be moved apart
 * from it. Selecting or moving the date also shows its month, while showing another month leaves
 * the selection as it is. Month navigation works on a single month index compared against the
 * range's ends. Each change emits changed().
 */
#include "date_cursor.h"

#include <algorithm>

namespace noonstride {
namespace {

int monthIndex(int year, int month)
{
    // For example, (2030, 1) gives 24360 and (2029, 12) gives 24359, so neighbouring months differ
    // by one.
    return year * 12 + (month - 1);
}

} // namespace

DateCursor::DateCursor(QObject *parent) : QObject(parent)
{
    // Today is clamped into this default range.
    reset(QDate(2020, 1, 1), QDate(2100, 1, 1), QDate::currentDate());
}

void DateCursor::reset(QDate first, QDate last, QDate selected)
{
    // An invalid or reversed range is ignored, and the earlier state stays.
    if (!first.isValid() || !last.isValid() || last < first)
        return;
    m_first = first;
    m_last = last;
    // An invalid selection falls back to `first`; a valid one is clamped into the range.
    m_selected = clamped(selected.isValid() ? selected : first);
    m_shownYear = m_selected.year();
    m_shownMonth = m_selected.month();
    Q_EMIT changed();
}

void DateCursor::reset(int firstYear, int firstMonth, int firstDay, int lastYear, int lastMonth, int lastDay,
                       int year, int month, int day)
{
    reset(QDate(firstYear, firstMonth, firstDay), QDate(lastYear, lastMonth, lastDay),
          QDate(year, month, day));
}

QString DateCursor::shownMonthTitle() const
{
    return QStringLiteral("%1年%2月").arg(m_shownYear).arg(m_shownMonth);
}

QString DateCursor::selectedDateText() const
{
    return QStringLiteral("%1/%2/%3").arg(m_selected.year()).arg(m_selected.month()).arg(m_selected.day());
}

bool DateCursor::canShowPreviousMonth() const
{
    return monthIndex(m_shownYear, m_shownMonth) > monthIndex(m_first.year(), m_first.month());
}

bool DateCursor::canShowNextMonth() const
{
    return monthIndex(m_shownYear, m_shownMonth) < monthIndex(m_last.year(), m_last.month());
}

bool DateCursor::isSelectable(int year, int month, int day) const
{
    const QDate date(year, month, day);
    return date.isValid() && date >= m_first && date <= m_last;
}

void DateCursor::select(int year, int month, int day)
{
    if (isSelectable(year, month, day))
        setSelected(QDate(year, month, day));
}

void DateCursor::moveDays(int days)
{
    // Moving past either end stops at that end instead of failing.
    setSelected(clamped(m_selected.addDays(days)));
}

void DateCursor::moveMonths(int months)
{
    setSelected(clamped(m_selected.addMonths(months)));
}

void DateCursor::showPreviousMonth()
{
    if (!canShowPreviousMonth())
        return;
    const int index = monthIndex(m_shownYear, m_shownMonth) - 1;
    // This inverts monthIndex: 24359 / 12 = 2029 and 24359 % 12 + 1 = 12.
    m_shownYear = index / 12;
    m_shownMonth = index % 12 + 1;
    Q_EMIT changed();
}

void DateCursor::showNextMonth()
{
    if (!canShowNextMonth())
        return;
    const int index = monthIndex(m_shownYear, m_shownMonth) + 1;
    m_shownYear = index / 12;
    m_shownMonth = index % 12 + 1;
    Q_EMIT changed();
}

void DateCursor::setSelected(QDate date)
{
    m_selected = date;
    m_shownYear = date.year();
    m_shownMonth = date.month();
    Q_EMIT changed();
}

QDate DateCursor::clamped(QDate date) const
{
    // QDate compares by day, so std::clamp returns first, last or the date itself.
    return std::clamp(date, m_first, m_last);
}

} // namespace noonstride
