// parseFloorNumber on arbitrary text, read both as UTF-8 and as UTF-16 (lone surrogates included).
//
// Checked beside "never crashes": a label without any digit (ASCII or full-width) gives none, and for
// valid UTF-16 the result equals that of the rule written as regular expressions: the basement pattern,
// then the floor pattern, then the whole text as a decimal integer, with ECMAScript's \s and \d spelled
// out as classes so that the regular expression engine's own Unicode tables do not matter.

#include "rules/floor_parser.h"
#include "rules/unicode_text.h"

#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace noonstride;

namespace {

const QString ecmaSpace = QStringLiteral("[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}"
                                         "\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

QRegularExpression caseless(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

std::optional<qint64> fromDigits(const QString &digits, bool negative)
{
    bool ok = false;
    const qint64 value = (negative ? u'-' + digits : digits).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> expected(QStringView label)
{
    static const QRegularExpression basement =
        caseless(QStringLiteral("(?:B|地下)%1*([0-9]+)%1*(?:F|階)?").arg(ecmaSpace));
    static const QRegularExpression floor =
        caseless(QStringLiteral("(-?)([0-9]+)%1*(?:F|階)").arg(ecmaSpace));
    static const QRegularExpression whole(QStringLiteral("^([+-]?)([0-9]+)$"));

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
    if (text.isEmpty())
        return std::nullopt;
    if (const auto match = basement.match(text); match.hasMatch())
        return fromDigits(match.captured(1), true);
    if (const auto match = floor.match(text); match.hasMatch())
        return fromDigits(match.captured(2), !match.captured(1).isEmpty());
    if (const auto match = whole.match(text); match.hasMatch())
        return fromDigits(match.captured(2), match.captured(1) == u"-");
    return std::nullopt;
}

bool hasDigit(QStringView text)
{
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || (c >= u'\uFF10' && c <= u'\uFF19'))
            return true;
    }
    return false;
}

void check(QStringView label)
{
    const std::optional<qint64> result = parseFloorNumber(label);
    if (result && !hasDigit(label)) {
        std::fprintf(stderr, "finding: a floor number from a label without digits\n");
        std::abort();
    }
    const QString text = label.toString();
    if (text.isValidUtf16() && result != expected(label)) {
        std::fprintf(stderr, "finding: \"%s\" gives %s, the patterns give %s\n", qUtf8Printable(text),
                     result ? std::to_string(*result).c_str() : "none",
                     expected(label) ? std::to_string(*expected(label)).c_str() : "none");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    std::vector<char16_t> units(size / 2);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    check(QStringView(units.data(), qsizetype(units.size())));
    return 0;
}
