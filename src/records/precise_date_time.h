#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace noonstride {

// A calendar date and time of day with microsecond resolution, either local wall-clock time or UTC.
// QDateTime keeps milliseconds only, which is not enough for record identities and visit times.
class PreciseDateTime
{
public:
    enum class Zone
    {
        local,
        utc
    };

    static constexpr qint64 microsPerSecond = 1'000'000;
    static constexpr qint64 microsPerDay = 86'400 * microsPerSecond;

    PreciseDateTime() = default;
    // `microOfDay` must lie in [0, microsPerDay) and `date` must be valid.
    PreciseDateTime(QDate date, qint64 microOfDay, Zone zone = Zone::local);

    static PreciseDateTime fromDateTime(QDate date, int hour, int minute, int second, int microsecond,
                                        Zone zone = Zone::local);
    // The instant `micros` after the Unix epoch, as local time or UTC.
    static PreciseDateTime fromMicrosSinceEpoch(qint64 micros, Zone zone);
    // Reads ISO 8601 date-time text, extended or basic, such as "2026-01-02T12:30:00.123456",
    // "2026-01-02 12:30Z" or "2026-01-02" (local midnight). Fraction digits past microseconds are dropped.
    // A zone offset, allowed only after a time of day, is applied and gives a UTC value. Returns none for
    // text that is not a valid date-time.
    static std::optional<PreciseDateTime> parseIso8601(QStringView text);

    bool isValid() const { return m_date.isValid(); }
    QDate date() const { return m_date; }
    qint64 microOfDay() const { return m_microOfDay; }
    Zone zone() const { return m_zone; }
    bool isUtc() const { return m_zone == Zone::utc; }
    int hour() const;
    int minute() const;
    int second() const;
    int microsecond() const;

    // Extended ISO 8601 with milliseconds, three more digits only when the microseconds are not zero,
    // and "Z" for UTC: "2026-01-02T12:30:00.000", "2026-01-02T12:30:00.123456Z".
    QString toIso8601() const;
    // The instant as microseconds since the Unix epoch (local times through the system time zone).
    qint64 microsSinceEpoch() const;
    // Millisecond-precision QDateTime for display and pickers.
    QDateTime toQDateTime() const;

    bool operator==(const PreciseDateTime &) const = default;

private:
    QString toIso8601Padded() const;

    QDate m_date;
    qint64 m_microOfDay = 0;
    Zone m_zone = Zone::local;
};

} // namespace noonstride
