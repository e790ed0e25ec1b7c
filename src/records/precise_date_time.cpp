/*
 * Holds a date, a microsecond-of-day count and a local-or-UTC flag, and converts that value to and
 * from ISO 8601 text and epoch microseconds. Parsing walks the text with a small cursor class. It
 * reads the date first, then an optional time and zone designator, and turns any nonzero offset
 * into a UTC value. Writing uses a fixed buffer for values within the constructor's contract and
 * falls back to string concatenation for any other value. Epoch conversions go through QDateTime
 * at millisecond precision and carry the sub-millisecond part separately.
 */
#include "precise_date_time.h"

#include <QTimeZone>

namespace noonstride {
namespace {

// Rounds toward negative infinity, unlike C++ division, which truncates: floorDiv(-1500, 1000) is
// -2, where -1500 / 1000 is -1.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A small cursor over the text being parsed.
class Scanner
{
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Returns a null QChar at the end, which matches none of the characters that take is called
    // with here.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_pos]; }
    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    // Reads exactly `count` ASCII digits.
    std::optional<int> digits(int count)
    {
        // Fails when fewer than count characters remain or any of them is not a digit; the
        // position moves only on success.
        if (m_pos + count > m_text.size())
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            QChar c = m_text[m_pos + i];
            if (!isAsciiDigit(c))
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        m_pos += count;
        return value;
    }
    qsizetype digitRunLength() const
    {
        qsizetype n = 0;
        while (m_pos + n < m_text.size() && isAsciiDigit(m_text[m_pos + n]))
            ++n;
        return n;
    }
    // Takes the whole digit run at the cursor, which may be empty.
    QStringView takeDigitRun()
    {
        qsizetype n = digitRunLength();
        QStringView run = m_text.mid(m_pos, n);
        m_pos += n;
        return run;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Zero-pads on the left to at least width characters; a longer number is left whole.
QString pad(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

PreciseDateTime::PreciseDateTime(QDate date, qint64 microOfDay, Zone zone)
    : m_date(date), m_microOfDay(microOfDay), m_zone(zone)
{
    // Checked only when assertions are enabled; otherwise the value is stored as passed, and
    // toIso8601 sends such values to its padded path.
    Q_ASSERT(date.isValid() && microOfDay >= 0 && microOfDay < microsPerDay);
}

PreciseDateTime PreciseDateTime::fromDateTime(QDate date, int hour, int minute, int second, int microsecond,
                                              Zone zone)
{
    // No range checks here: hour 24 gives microOfDay 86,400,000,000, equal to microsPerDay, which
    // the constructor's assertion rejects.
    qint64 micro = ((qint64(hour) * 60 + minute) * 60 + second) * microsPerSecond + microsecond;
    return PreciseDateTime(date, micro, zone);
}

PreciseDateTime PreciseDateTime::fromMicrosSinceEpoch(qint64 micros, Zone zone)
{
    // Floor division keeps subMilli in [0, 999] even before the epoch: micros -1 gives millis -1
    // and subMilli 999.
    const qint64 millis = floorDiv(micros, 1000);
    const qint64 subMilli = micros - millis * 1000;
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(
        millis, zone == Zone::utc ? QTimeZone::utc() : QTimeZone::systemTimeZone());
    // The wall-clock milliseconds in the chosen zone, plus subMilli, give the micro of day.
    const qint64 microOfDay = qint64(dt.time().msecsSinceStartOfDay()) * 1000 + subMilli;
    return PreciseDateTime(dt.date(), microOfDay, zone);
}

std::optional<PreciseDateTime> PreciseDateTime::parseIso8601(QStringView text)
{
    Scanner in(text);

    // Year: four to six digits, with an optional sign.
    int sign = 1;
    if (in.take(u'-'))
        sign = -1;
    else
        in.take(u'+');
    const qsizetype yearDigits = in.digitRunLength();
    // A basic-format date runs year, month and day together: the year is what precedes the last four digits.
    const bool basicDate = yearDigits >= 8;
    const qsizetype yearLength = basicDate ? yearDigits - 4 : yearDigits;
    // "20260102" is an 8-digit run, so it is read in basic form with a 4-digit year. "2026-01-02"
    // is a 4-digit run in extended form. A 7-digit run is neither form and fails.
    if (yearLength < 4 || yearLength > 6)
        return std::nullopt;
    const auto year = in.digits(int(yearLength));
    if (!year)
        return std::nullopt;
    // Separators must match the form chosen by the digit count: extended needs both hyphens, basic
    // needs neither.
    if (!basicDate && !in.take(u'-'))
        return std::nullopt;
    const auto month = in.digits(2);
    if (!month || (!basicDate && !in.take(u'-')))
        return std::nullopt;
    const auto day = in.digits(2);
    if (!day)
        return std::nullopt;
    // ISO 8601 counts a year 0 (1 BC); QDate has none, so years up to 0 shift down by one.
    const int isoYear = sign * *year;
    // ISO "-0001" becomes QDate year -2, and "0000" becomes -1.
    const QDate date(isoYear <= 0 ? isoYear - 1 : isoYear, *month, *day);
    // Catches impossible dates such as month 13 or 30 February, which the digit reader lets
    // through.
    if (!date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    qint64 micro = 0;
    // Without a time separator, the text must end here, or the final atEnd check fails the parse.
    const bool hasTime = in.take(u'T') || in.take(u't') || in.take(u' ');
    if (hasTime) {
        const auto h = in.digits(2);
        if (!h)
            return std::nullopt;
        hour = *h;
        // A colon after the hour commits to extended form: minutes are then required, and seconds
        // need a second colon.
        const bool extended = in.take(u':');
        if (auto m = in.digits(2)) {
            minute = *m;
            // In basic form, seconds follow only if another digit comes next: "T1230" stops at
            // minutes, "T123045" reads 45 seconds, and "T12305" fails.
            if (extended ? in.take(u':') : in.digitRunLength() > 0) {
                const auto s = in.digits(2);
                if (!s)
                    return std::nullopt;
                second = *s;
                // A fraction is read only after seconds. It is padded with zeros to six digits:
                // ".5" gives 500000 and ".1234567" gives 123456.
                if (in.take(u'.') || in.take(u',')) {
                    const QStringView fraction = in.takeDigitRun();
                    if (fraction.isEmpty())
                        return std::nullopt;
                    // Digits beyond microseconds are dropped.
                    for (int i = 0; i < 6; ++i)
                        micro = micro * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);
                }
            }
        } else if (extended) {
            return std::nullopt;
        }
    }
    // Range checks come after reading, so "T24:00" and "T12:60" fail here.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    // A zone designator belongs to a time of day; a date alone is always local.
    Zone zone = Zone::local;
    qint64 offsetMinutes = 0;
    if (hasTime && (in.take(u'Z') || in.take(u'z'))) {
        zone = Zone::utc;
    } else if (hasTime && (in.peek() == u'+' || in.peek() == u'-')) {
        // Consumes the sign already seen by peek; the comma expression takes a '+' and then yields
        // 1.
        const int offsetSign = in.take(u'-') ? -1 : (in.take(u'+'), 1);
        const auto oh = in.digits(2);
        if (!oh)
            return std::nullopt;
        // Offset minutes are optional, with or without a colon, so "+09", "+0930" and "+09:30" all
        // parse; a colon must be followed by two digits.
        int om = 0;
        if (in.take(u':')) {
            const auto m = in.digits(2);
            if (!m)
                return std::nullopt;
            om = *m;
        } else if (auto m = in.digits(2)) {
            om = *m;
        }
        if (*oh > 23 || om > 59)
            return std::nullopt;
        // Any offset, even "+00", marks the value UTC; with zero minutes the early return below
        // keeps the time as written.
        zone = Zone::utc;
        offsetMinutes = offsetSign * (qint64(*oh) * 60 + om);
    }
    // Leftover text, such as a zone after a date alone, fails the whole parse.
    if (!in.atEnd())
        return std::nullopt;

    qint64 microOfDay = ((qint64(hour) * 60 + minute) * 60 + second) * microsPerSecond + micro;
    if (offsetMinutes == 0)
        return PreciseDateTime(date, microOfDay, zone);
    // Local time at the given offset: move to UTC, which may change the date.
    microOfDay -= offsetMinutes * 60 * microsPerSecond;
    // For "2026-01-02T01:00+09:00", microOfDay becomes minus 8 hours, dayShift is -1, and the
    // result is 2026-01-01T16:00Z.
    const qint64 dayShift = floorDiv(microOfDay, microsPerDay);
    const QDate utcDate = date.addDays(dayShift);
    // A six-digit year moved past its range by the offset would have no written form: such a record
    // could be read but never stored again, so it is refused here.
    const int utcIsoYear = utcDate.year() < 0 ? utcDate.year() + 1 : utcDate.year();
    if (!utcDate.isValid() || utcIsoYear < -999999 || utcIsoYear > 999999)
        return std::nullopt;
    return PreciseDateTime(utcDate, microOfDay - dayShift * microsPerDay, Zone::utc);
}

int PreciseDateTime::hour() const
{
    // 45,296,000,000 µs gives hour 12; minute() gives 34 and second() gives 56.
    return int(m_microOfDay / (3600 * microsPerSecond));
}

int PreciseDateTime::minute() const
{
    return int(m_microOfDay / (60 * microsPerSecond) % 60);
}

int PreciseDateTime::second() const
{
    return int(m_microOfDay / microsPerSecond % 60);
}

int PreciseDateTime::microsecond() const
{
    return int(m_microOfDay % microsPerSecond);
}

QString PreciseDateTime::toIso8601() const
{
    // Written into a buffer at once: every stored record writes its visit time (and checks it reads back).
    if (!m_date.isValid() || m_microOfDay < 0 || m_microOfDay >= microsPerDay)
        return toIso8601Padded();
    // The usual longest form, "+123456-01-02T12:30:00.123456Z", uses 30 of these 48 characters.
    char16_t buffer[48];
    char16_t *p = buffer;
    // Writes the decimal digits of a non-negative value, zero-padded to width; the do-while writes
    // one digit for zero.
    const auto put = [&p](qint64 value, int width) {
        char16_t digits[20];
        int count = 0;
        do {
            digits[count++] = char16_t(u'0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (int i = count; i < width; ++i)
            *p++ = u'0';
        while (count > 0)
            *p++ = digits[--count];
    };
    // Shifts QDate's year, which has no year 0, back to ISO numbering: QDate -1 becomes 0, written
    // as "0000".
    const qint64 year = m_date.year() < 0 ? qint64(m_date.year()) + 1 : m_date.year();
    // Years 0 to 9999 are written with four digits and no sign; any other year gets a sign and at
    // least six digits, so 10000 is written as "+010000".
    if (year >= 0 && year <= 9999) {
        put(year, 4);
    } else {
        *p++ = year < 0 ? u'-' : u'+';
        put(year < 0 ? -year : year, 6);
    }
    *p++ = u'-';
    put(m_date.month(), 2);
    *p++ = u'-';
    put(m_date.day(), 2);
    *p++ = u'T';
    put(hour(), 2);
    *p++ = u':';
    put(minute(), 2);
    *p++ = u':';
    put(second(), 2);
    *p++ = u'.';
    // Milliseconds always appear, and three more digits only when they are nonzero: 123,000 µs
    // writes ".123" and 123,456 µs writes ".123456".
    put(microsecond() / 1000, 3);
    if (microsecond() % 1000 != 0)
        put(microsecond() % 1000, 3);
    if (isUtc())
        *p++ = u'Z';
    return QString(reinterpret_cast<const QChar *>(buffer), p - buffer);
}

// The general form, also for values outside the constructor's contract.
QString PreciseDateTime::toIso8601Padded() const
{
    // Uses the same year shift and layout as toIso8601, built by concatenation so that
    // out-of-range values still produce text.
    const int year = m_date.year() < 0 ? m_date.year() + 1 : m_date.year();
    QString text;
    if (year >= 0 && year <= 9999)
        text = pad(year, 4);
    else
        text = (year < 0 ? u'-' : u'+') + pad(qAbs(year), 6);
    text += u'-' + pad(m_date.month(), 2) + u'-' + pad(m_date.day(), 2) + u'T' + pad(hour(), 2) + u':' +
            pad(minute(), 2) + u':' + pad(second(), 2) + u'.' + pad(microsecond() / 1000, 3);
    if (microsecond() % 1000 != 0)
        text += pad(microsecond() % 1000, 3);
    if (isUtc())
        text += u'Z';
    return text;
}

qint64 PreciseDateTime::microsSinceEpoch() const
{
    // QTime holds milliseconds only, so the sub-millisecond part is added back after the
    // conversion.
    const QTime msTime = QTime::fromMSecsSinceStartOfDay(int(m_microOfDay / 1000));
    const QDateTime dt(m_date, msTime, isUtc() ? QTimeZone::utc() : QTimeZone::systemTimeZone());
    return dt.toMSecsSinceEpoch() * 1000 + m_microOfDay % 1000;
}

QDateTime PreciseDateTime::toQDateTime() const
{
    // The sub-millisecond digits are dropped here.
    const QTime msTime = QTime::fromMSecsSinceStartOfDay(int(m_microOfDay / 1000));
    return QDateTime(m_date, msTime, isUtc() ? QTimeZone::utc() : QTimeZone::systemTimeZone());
}

} // namespace noonstride
