/*
 * Reads and checks form field text. Each reader trims Unicode white space, maps full-width digits,
 * signs and points to ASCII, and checks every character before Qt parses the number. The
 * validators build on the readers and return a Japanese error text or a null QString. The label
 * helpers add the required markers.
 */
#include "form_rules.h"

#include "rules/unicode_text.h"

#include <QLocale>
#include <cmath>

namespace noonstride {
namespace {

const QString requiredText = QStringLiteral("必須です");

// Full-width digits, signs and points as their ASCII forms; everything else unchanged.
QString asciiNumberText(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Full-width digits run in one block, so the offset from '０' gives the ASCII digit: '３'
        // becomes '3'.
        if (u >= u'０' && u <= u'９')
            result.append(QChar(u'0' + (u - u'０')));
        else if (u == u'－' || u == u'−')
            result.append(QLatin1Char('-'));
        else if (u == u'＋')
            result.append(QLatin1Char('+'));
        else if (u == u'．')
            result.append(QLatin1Char('.'));
        else
            result.append(c);
    }
    return result;
}

} // namespace

QString trimmedFieldText(QStringView text)
{
    return trimUnicodeWhiteSpace(text).toString();
}

std::optional<qint64> readWholeNumber(QStringView text)
{
    const QString ascii = asciiNumberText(trimUnicodeWhiteSpace(text));
    if (ascii.isEmpty())
        return std::nullopt;
    // A lone sign such as "-" has no digits and reads as none.
    qsizetype start = (ascii.front() == QLatin1Char('+') || ascii.front() == QLatin1Char('-')) ? 1 : 0;
    if (start == ascii.size())
        return std::nullopt;
    for (qsizetype i = start; i < ascii.size(); ++i) {
        if (ascii.at(i) < QLatin1Char('0') || ascii.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // toLongLong reports failure on overflow, so "9223372036854775808" gives none rather than a
    // wrapped value.
    const qint64 value = ascii.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> readNumber(QStringView text)
{
    const QString ascii = asciiNumberText(trimUnicodeWhiteSpace(text));
    if (ascii.isEmpty())
        return std::nullopt;
    // Only the characters of a decimal number: this keeps out "inf", "nan" and hexadecimal forms.
    for (const QChar c : ascii) {
        // isDigit alone also accepts digits of other scripts, hence the added ASCII bound.
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E'))
            return std::nullopt;
    }
    QLocale c = QLocale::c();
    // The C locale reads '.' as the decimal point whatever the user's locale is.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(ascii, &ok);
    // A non-finite result is refused even when parsing reports success.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString validateRequired(QStringView text)
{
    return trimUnicodeWhiteSpace(text).isEmpty() ? requiredText : QString();
}

QString validateRequiredWholeNumber(QStringView text)
{
    // Blank text gets the required message before the number check, so "  " reads as missing, not
    // as a malformed number.
    if (trimUnicodeWhiteSpace(text).isEmpty())
        return requiredText;
    return readWholeNumber(text) ? QString() : QStringLiteral("整数で入力してください");
}

QString validateRequiredNumber(QStringView text)
{
    if (trimUnicodeWhiteSpace(text).isEmpty())
        return requiredText;
    return readNumber(text) ? QString() : QStringLiteral("数値で入力してください");
}

QString fieldLabel(const QString &label, bool isRequired)
{
    return isRequired ? label + QStringLiteral(" *") : label;
}

QString fieldHelperText(bool isRequired)
{
    return isRequired ? QStringLiteral("必須") : QStringLiteral("任意");
}

} // namespace noonstride
