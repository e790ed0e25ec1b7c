// DineType: stored names and text forms.
#include "record_json_test_support.h"

namespace noonstride {
namespace {

using namespace test;

// Stored names are the bare enumerator names, and text forms add the "DineType." prefix. The
// integer values 0 and 1 are pinned, so reordering the enumerators fails this test.
TEST(DineTypeNames, StoredNamesAndTextForms)
{
    EXPECT_EQ(dineTypeName(DineType::dineIn), QStringLiteral("dineIn"));
    EXPECT_EQ(dineTypeName(DineType::takeout), QStringLiteral("takeout"));
    EXPECT_EQ(dineTypeText(DineType::dineIn), QStringLiteral("DineType.dineIn"));
    EXPECT_EQ(dineTypeText(DineType::takeout), QStringLiteral("DineType.takeout"));
    EXPECT_EQ(int(DineType::dineIn), 0);
    EXPECT_EQ(int(DineType::takeout), 1);
}

TEST(DineTypeNames, OnlyTheExactNameIsKnown)
{
    // dineTypeFromName matches only the exact stored name: case-sensitive, untrimmed. The text
    // form and the empty string both give nullopt.
    const std::vector<std::pair<const char16_t *, std::optional<DineType>>> cases = {
        {u"dineIn", DineType::dineIn}, {u"takeout", DineType::takeout}, {u"DineIn", std::nullopt},
        {u"TAKEOUT", std::nullopt},    {u" takeout", std::nullopt},     {u"DineType.takeout", std::nullopt},
        {u"", std::nullopt},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_EQ(dineTypeFromName(name), expected);
    }
}

} // namespace
} // namespace noonstride
