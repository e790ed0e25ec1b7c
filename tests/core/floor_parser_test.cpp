#include "rules/floor_parser.h"

#include <QString>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace noonstride {
namespace {

constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
constexpr auto none = std::nullopt;

struct Case
{
    const char16_t *label;
    std::optional<qint64> floor;
};

void expectFloors(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.label).toStdString());
        EXPECT_EQ(parseFloorNumber(c.label), c.floor);
    }
}

TEST(FloorParser, DocumentedExamples)
{
    expectFloors({
        {u"B1", -1},
        {u"b2f", -2},
        {u"地下１階", -1},
        {u"3F", 3},
        {u"12階", 12},
        {u"－1F", -1},
        {u" 7 ", 7},
        {u"ロビー", none},
        {u"", none},
        {u"B", none},
        {u"1F B2", -2},
        {u"2 F", 2},
        {u"+4", 4},
    });
}

TEST(FloorParser, BasementPatternComesFirst)
{
    expectFloors({
        {u"B1F", -1},
        {u"B 3", -3},
        {u"b\t2 階", -2},
        {u"B1階", -1},
        {u"地下2", -2},
        {u"地下 3 階", -3},
        {u"3F B1", -1},
        {u"B1F/3F", -1},
        {u"B2B", -2},
        {u"B0", 0},
        {u"B007", -7},
        {u"ビルB2F", -2},
        {u"Lobby 2F", 2}, // the b of Lobby is not followed by digits
        {u"地下", none},
        {u"地下街3F", 3},
        {u"1B", none},
        {u"BB", none},
    });
}

TEST(FloorParser, FloorPatternTakesTheSignedNumberBeforeTheSuffix)
{
    expectFloors({
        {u"3f", 3},
        {u"3 F", 3},
        {u"10階", 10},
        {u"0F", 0},
        {u"007F", 7},
        {u"-3F", -3},
        {u"--3F", -3},
        {u"- 3F", 3}, // the minus is not next to the digits
        {u"5F-6F", 5},
        {u"1.5F", 5},
        {u"Floor 5", none},
        {u"F5", none},
        {u"12", 12},
        {u"-12", -12},
        {u"+-1", none},
        {u"+", none},
        {u"-", none},
        {u"3階建ての2F", 3},
    });
}

TEST(FloorParser, FullWidthFormsAndDashesAreNormalised)
{
    expectFloors({
        {u"３F", 3},
        {u"１２階", 12},
        {u"地下　２階", -2},    // ideographic space between
        {u"\u22122F", -2},      // minus sign
        {u"\u30FC1F", -1},      // katakana prolonged sound mark
        {u"－１", -1},          // full-width hyphen-minus and digit, read as a whole integer
        {u"\u3000３\u3000", 3}, // ideographic spaces around
        {u"３　F", 3},
        {u"Ｂ1", none}, // full-width letters are not normalised
        {u"３Ｆ", none},
        {u"\u0663F", none}, // Arabic-Indic three: digits are ASCII only
        {u"\u0663", none},
    });
}

// Surrounding white space is trimmed the way text fields trim; inside the patterns, white space is
// ECMAScript's \s, which has no U+0085.
TEST(FloorParser, WhiteSpaceRules)
{
    expectFloors({
        {u"\u00857\u0085", 7},
        {u"\uFEFF3F", 3},
        {u"\t\n12階\r\n", 12},
        {u"3\u00A0F", 3},
        {u"3\u2003F", 3},
        {u"3\uFEFFF", 3},
        {u"B\u20281", -1},
        {u"3\u0085F", none},
        {u"B\u00851", none},
        {u"3\u200BF", none}, // zero-width space is not white space
        {u" \u3000\t", none},
    });
}

// A run of digits beyond 64 bits gives no floor rather than a wrapped or undefined number.
TEST(FloorParser, NumbersOutside64BitsGiveNone)
{
    expectFloors({
        {u"9223372036854775807F", int64Max},
        {u"-9223372036854775808F", int64Min},
        {u"9223372036854775808F", none},
        {u"-9223372036854775809F", none},
        {u"99999999999999999999F", none},
        {u"B9223372036854775808", int64Min},
        {u"B9223372036854775809", none},
        {u"地下99999999999999999999階", none},
        {u"9223372036854775807", int64Max},
        {u"-9223372036854775808", int64Min},
        {u"+9223372036854775808", none},
        {u"00000000000000000000000000003F", 3},
    });
}

} // namespace
} // namespace noonstride
