#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace noonstride {

// The state of the date picker: the selected day, kept between the first and the last selectable date,
// and the month on show. Days reach QML as year, month and day numbers (a QDate would arrive in QML as a
// JavaScript Date at some time zone's midnight).
class DateCursor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedYear READ selectedYear NOTIFY changed)
    Q_PROPERTY(int selectedMonth READ selectedMonth NOTIFY changed)
    Q_PROPERTY(int selectedDay READ selectedDay NOTIFY changed)
    Q_PROPERTY(int shownYear READ shownYear NOTIFY changed)
    // 1 to 12.
    Q_PROPERTY(int shownMonth READ shownMonth NOTIFY changed)
    Q_PROPERTY(QString shownMonthTitle READ shownMonthTitle NOTIFY changed)
    Q_PROPERTY(QString selectedDateText READ selectedDateText NOTIFY changed)
    Q_PROPERTY(bool canShowPreviousMonth READ canShowPreviousMonth NOTIFY changed)
    Q_PROPERTY(bool canShowNextMonth READ canShowNextMonth NOTIFY changed)

public:
    explicit DateCursor(QObject *parent = nullptr);

    QDate firstDate() const { return m_first; }
    QDate lastDate() const { return m_last; }
    QDate selectedDate() const { return m_selected; }
    // Sets the selectable range and the selection (clamped into the range); shows the selected month.
    void reset(QDate first, QDate last, QDate selected);
    Q_INVOKABLE void reset(int firstYear, int firstMonth, int firstDay, int lastYear, int lastMonth,
                           int lastDay, int year, int month, int day);

    int selectedYear() const { return m_selected.year(); }
    int selectedMonth() const { return m_selected.month(); }
    int selectedDay() const { return m_selected.day(); }
    int shownYear() const { return m_shownYear; }
    int shownMonth() const { return m_shownMonth; }
    QString shownMonthTitle() const;
    QString selectedDateText() const;
    bool canShowPreviousMonth() const;
    bool canShowNextMonth() const;

    Q_INVOKABLE bool isSelectable(int year, int month, int day) const;
    // Selects a day of the range; other days are ignored.
    Q_INVOKABLE void select(int year, int month, int day);
    // Moves the selection by days or months (keyboard), clamped into the range; shows its month.
    Q_INVOKABLE void moveDays(int days);
    Q_INVOKABLE void moveMonths(int months);
    // Pages the month on show without changing the selection.
    Q_INVOKABLE void showPreviousMonth();
    Q_INVOKABLE void showNextMonth();

Q_SIGNALS:
    void changed();

private:
    void setSelected(QDate date);
    QDate clamped(QDate date) const;

    QDate m_first;
    QDate m_last;
    QDate m_selected;
    int m_shownYear = 0;
    int m_shownMonth = 0;
};

} // namespace noonstride
