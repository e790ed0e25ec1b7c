#pragma once

#include <QDate>
#include <QObject>
#include <QTime>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

// moc cannot read the standard coroutine headers; it needs nothing from this one.
#ifndef Q_MOC_RUN
#include "ui/common/pending_answer.h"
#endif

namespace noonstride {

// The date and the time picker, asked by a form's C++ side and answered by the DatePicker and TimePicker
// bound to it: askDate() emits dateAsked, which opens the date picker; the picker hands its day to
// answerDate(), or dismissDate() when it closed without one. The time works alike.
class DateTimePrompt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A date and time prompt belongs to its form.")

public:
    using QObject::QObject;

    bool isAskingDate() const { return m_date.isPending(); }
    bool isAskingTime() const { return m_time.isPending(); }

    // The picked day between `first` and `last`, or none when the picker was dismissed.
    QCoro::Task<std::optional<QDate>> askDate(QDate first, QDate last, QDate selected);
    // The picked hour and minute, or none when the picker was dismissed.
    QCoro::Task<std::optional<QTime>> askTime(QTime selected);

    Q_INVOKABLE void answerDate(int year, int month, int day);
    Q_INVOKABLE void dismissDate() { m_date.resolve(std::nullopt); }
    Q_INVOKABLE void answerTime(int hour, int minute);
    Q_INVOKABLE void dismissTime() { m_time.resolve(std::nullopt); }

Q_SIGNALS:
    void dateAsked(int firstYear, int firstMonth, int firstDay, int lastYear, int lastMonth, int lastDay,
                   int year, int month, int day);
    void timeAsked(int hour, int minute);

private:
    PendingAnswer<std::optional<QDate>> m_date{std::nullopt};
    PendingAnswer<std::optional<QTime>> m_time{std::nullopt};
};

} // namespace noonstride
