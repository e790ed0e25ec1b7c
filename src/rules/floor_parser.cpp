#include "floor_parser.h"

#include "unicode_text.h"

#include <QString>

namespace noonstride {
namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Full-width digits and dashes become ASCII, the ideographic space a plain space.
QString normalise(QStringView label)
{
    QString text = trimUnicodeWhiteSpace(label).toString();
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u >= u'\uFF10' && u <= u'\uFF19')
            c = QChar(u'0' + (u - u'\uFF10'));
        else if (u == u'\uFF0D' || u == u'\u30FC' || u == u'\u2212')
            c = u'-';
        else if (u == u'\u3000')
            c = u' ';
    }
    return text;
}

// Decimal digits with an optional minus sign, or none when the value does not fit 64 bits.
std::optional<qint64> toInteger(QStringView digits, bool negative)
{
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    for (QChar c : digits) {
        const unsigned digit = c.unicode() - u'0';
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return qint64(magnitude);
    return magnitude == std::uint64_t(1) << 63 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
}

qsizetype skipSpaces(QStringView text, qsizetype pos)
{
    while (pos < text.size() && isEcmaScriptWhiteSpace(text[pos].unicode()))
        ++pos;
    return pos;
}

qsizetype skipDigits(QStringView text, qsizetype pos)
{
    while (pos < text.size() && isAsciiDigit(text[pos]))
        ++pos;
    return pos;
}

bool isFloorSuffix(QChar c)
{
    return c == u'F' || c == u'f' || c == u'階';
}

// First match of /(?:B|地下)\s*(\d+)\s*(?:F|階)?/i: the digits, negated. The optional suffix cannot change
// whether or where the pattern matches, so it is not looked at.
std::optional<std::optional<qint64>> findBasement(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype after;
        if (text[i] == u'B' || text[i] == u'b')
            after = i + 1;
        else if (text.sliced(i).startsWith(u"地下"))
            after = i + 2;
        else
            continue;
        const qsizetype digitsBegin = skipSpaces(text, after);
        const qsizetype digitsEnd = skipDigits(text, digitsBegin);
        if (digitsEnd > digitsBegin)
            return toInteger(text.sliced(digitsBegin, digitsEnd - digitsBegin), true);
    }
    return std::nullopt;
}

// First match of /(-?\d+)\s*(?:F|階)/i: the signed number.
std::optional<std::optional<qint64>> findFloor(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const bool minus = text[i] == u'-';
        const qsizetype digitsBegin = minus ? i + 1 : i;
        const qsizetype digitsEnd = skipDigits(text, digitsBegin);
        if (digitsEnd == digitsBegin) {
            ++i;
            continue;
        }
        const qsizetype suffix = skipSpaces(text, digitsEnd);
        if (suffix < text.size() && isFloorSuffix(text[suffix]))
            return toInteger(text.sliced(digitsBegin, digitsEnd - digitsBegin), minus);
        // A later start inside the same digit run meets the same continuation, so skip the run.
        i = digitsEnd;
    }
    return std::nullopt;
}

// The whole text as a decimal integer with an optional sign.
std::optional<qint64> wholeInteger(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty() || skipDigits(text, 0) != text.size())
        return std::nullopt;
    return toInteger(text, negative);
}

} // namespace

std::optional<qint64> parseFloorNumber(QStringView label)
{
    const QString text = normalise(label);
    if (text.isEmpty())
        return std::nullopt;
    if (auto basement = findBasement(text))
        return *basement;
    if (auto floor = findFloor(text))
        return *floor;
    return wholeInteger(text);
}

} // namespace noonstride
