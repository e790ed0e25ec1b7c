/*
 * Table checks of the form input rules: reading whole numbers and numbers from typed text, the
 * three validators' messages, and how labels, helper texts and trimming decorate a field.
 */
#include "ui/common/form_rules.h"

#include <gtest/gtest.h>
#include <optional>

namespace noonstride {
namespace {

// Accepted text may have ASCII or ideographic spaces around it, a sign, and full-width digits or
// minus. Anything past the qint64 maximum 9223372036854775807 gives nullopt, as do decimals,
// exponents, hex, inner spaces, a lone sign, and empty or blank text.
TEST(FormRules, WholeNumbers)
{
    const struct
    {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {
        {"60", 60},
        {"  12 \t", 12},
        {"\u300045\u3000", 45}, // ideographic spaces around
        {"0", 0},
        {"-5", -5},
        {"+5", 5},
        {"１２", 12}, // full-width digits, as an input method types them
        {"－３", -3},
        {"9223372036854775807", 9223372036854775807},
        {"9223372036854775808", std::nullopt},
        {"12.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"1 2", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    // The streamed text names the case that failed.
    for (const auto &c : cases)
        EXPECT_EQ(readWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// A number may lack a leading digit, use an exponent, or use full-width digits and point.
// Infinities, NaN, values that overflow a double such as 1e400, hex, thousands separators and
// trailing letters give nullopt.
TEST(FormRules, Numbers)
{
    const struct
    {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"139.0", 139.0},        {"35.681236", 35.681236},
        {" -0.5 ", -0.5},        {".5", 0.5},
        {"200", 200.0},          {"1e3", 1000.0},
        {"３５．５", 35.5},      {"inf", std::nullopt},
        {"nan", std::nullopt},   {"Infinity", std::nullopt},
        {"1e400", std::nullopt}, {"0x10", std::nullopt},
        {"1,000", std::nullopt}, {"35.6N", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// An empty string means the text passes. Empty and blank text fail all three validators with the
// same message. "12.5" passes the number check but fails the whole-number one, and "abc" passes
// only the plain required check.
TEST(FormRules, ValidatorsGiveTheirTexts)
{
    const struct
    {
        const char *text;
        const char *required;
        const char *wholeNumber;
        const char *number;
    } cases[] = {
        {"", "必須です", "必須です", "必須です"},
        {"  ", "必須です", "必須です", "必須です"},
        {"abc", "", "整数で入力してください", "数値で入力してください"},
        {"12.5", "", "整数で入力してください", ""},
        {"0", "", "", ""},
        {"-15", "", "", ""},
        {"200", "", "", ""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(validateRequired(text).toStdString(), c.required) << c.text;
        EXPECT_EQ(validateRequiredWholeNumber(text).toStdString(), c.wholeNumber) << c.text;
        EXPECT_EQ(validateRequiredNumber(text).toStdString(), c.number) << c.text;
    }
}

// Required fields get " *" after the label; helper text tells required from optional. Trimming
// also strips ideographic spaces and newlines.
TEST(FormRules, FieldDecoration)
{
    EXPECT_EQ(fieldLabel(QStringLiteral("店舗名"), true), QStringLiteral("店舗名 *"));
    EXPECT_EQ(fieldLabel(QStringLiteral("住所"), false), QStringLiteral("住所"));
    EXPECT_EQ(fieldHelperText(true), QStringLiteral("必須"));
    EXPECT_EQ(fieldHelperText(false), QStringLiteral("任意"));
    EXPECT_EQ(trimmedFieldText(u"\u3000 新宿 \n"), QStringLiteral("新宿"));
}

} // namespace
} // namespace noonstride
