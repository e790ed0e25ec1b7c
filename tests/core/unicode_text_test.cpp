/*
 * Checks two white-space predicates and a trimming function against fixed tables. Each row of the
 * first table gives a UTF-16 code unit and whether each predicate must accept it. Each row of the
 * second table pairs an input with the text expected after trimming.
 */
#include "rules/unicode_text.h"

#include <gtest/gtest.h>
#include <vector>

namespace noonstride {
namespace {

TEST(UnicodeText, WhiteSpaceSets)
{
    struct Case
    {
        char16_t c;
        bool unicode;
        bool ecmaScript;
    };
    // The two sets differ only at U+0085, which is Unicode white space but not ECMAScript white
    // space. U+200B and U+180E must be in neither set.
    const std::vector<Case> cases = {
        {u' ', true, true},        {u'\t', true, true},       {u'\n', true, true},
        {u'\v', true, true},       {u'\f', true, true},       {u'\r', true, true},
        {u'\u00A0', true, true},   {u'\u1680', true, true},   {u'\u2000', true, true},
        {u'\u200A', true, true},   {u'\u2028', true, true},   {u'\u2029', true, true},
        {u'\u202F', true, true},   {u'\u205F', true, true},   {u'\u3000', true, true},
        {u'\uFEFF', true, true},   {u'\u0085', true, false},  {u'\u200B', false, false},
        {u'\u180E', false, false}, {u'\u001F', false, false}, {u'a', false, false},
        {u'0', false, false},      {u'\u30FC', false, false},
    };
    for (const Case &c : cases) {
        // The code unit is traced as a number, so a failure names the character even when it is
        // invisible.
        SCOPED_TRACE(int(c.c));
        EXPECT_EQ(isUnicodeWhiteSpace(c.c), c.unicode);
        EXPECT_EQ(isEcmaScriptWhiteSpace(c.c), c.ecmaScript);
    }
}

TEST(UnicodeText, TrimsBothEndsOnly)
{
    // Only the ends are trimmed: the inner space in the second row stays. U+0085 is trimmed in the
    // third row, so trimming uses the Unicode set. The zero-width spaces in the last row stay.
    const std::vector<std::pair<const char16_t *, const char16_t *>> cases = {
        {u"  新宿  ", u"新宿"},
        {u"\u3000新 宿\u3000", u"新 宿"},
        {u"\u0085\uFEFF\t\r\nx\u2028", u"x"},
        {u" \u3000 ", u""},
        {u"", u""},
        {u"\u200Bx\u200B", u"\u200Bx\u200B"},
    };
    for (const auto &[text, trimmed] : cases) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(trimUnicodeWhiteSpace(text).toString(), QString::fromUtf16(trimmed));
    }
}

} // namespace
} // namespace noonstride
