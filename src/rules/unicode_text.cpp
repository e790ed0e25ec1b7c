/*
 * Classifies UTF-16 code units as white space under two closely related sets. It trims a string
 * view by the wider set and returns a slice of the same text.
 */
#include "unicode_text.h"

namespace noonstride {

bool isEcmaScriptWhiteSpace(char16_t c)
{
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
    case u'\uFEFF':
        return true;
    default:
        // U+2000 to U+200A are tested as one range instead of eleven separate cases.
        return c >= u'\u2000' && c <= u'\u200A';
    }
}

bool isUnicodeWhiteSpace(char16_t c)
{
    return c == u'\u0085' || isEcmaScriptWhiteSpace(c);
}

QStringView trimUnicodeWhiteSpace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isUnicodeWhiteSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isUnicodeWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace noonstride
