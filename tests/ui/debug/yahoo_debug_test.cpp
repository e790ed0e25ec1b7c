// The search debug tools' reading of a candidate's raw payload: parsing, formatting and the summary.
#include "records/place.h"
#include "ui/debug/yahoo_debug.h"

#include <gtest/gtest.h>

namespace noonstride {

// These PrintTo overloads sit in noonstride so googletest finds them by argument lookup. Failed
// comparisons then print QStrings and DebugLines as text rather than bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const DebugLine &line, std::ostream *out)
{
    *out << line.label.toStdString() << ": " << line.value.toStdString();
}

namespace {

// Every test uses this Yahoo candidate, varying only the raw payload and, optionally, the
// category. The category is what the Genre line falls back to.
Place candidate(const QString &rawPayload, const QString &category = QStringLiteral("ラーメン, つけ麺"))
{
    return Place({.id = QStringLiteral("yahoo-gJBt1XbQ3jY"),
                  .provider = QStringLiteral("yahoo"),
                  .providerPlaceId = QStringLiteral("gJBt1XbQ3jY"),
                  .name = QStringLiteral("麺処 西新宿一丁"),
                  .lat = 35.6914,
                  .lng = 139.6941,
                  .address = QStringLiteral("東京都新宿区西新宿2-4-1"),
                  .buildingName = QStringLiteral("新宿NSビル"),
                  .floorLabel = QStringLiteral("B1F"),
                  .floorNumber = -1,
                  .category = category,
                  .rawPayload = rawPayload});
}

// The four values read from the payload: Building.Name, PlaceInfo.FloorName, Building.Floor, Coordinates.
QStringList pathValues(const QList<DebugLine> &summary)
{
    QStringList values;
    for (qsizetype i = 4; i < summary.size(); ++i)
        values.append(summary[i].value);
    return values;
}

TEST(YahooDebugTest, RawPayloadParsesOnlyToAnObject)
{
    const struct
    {
        const char *name;
        QString text;
        const char *expected; // the parsed object, compact
    } cases[] = {
        {"empty", QString(), "{}"},
        {"blank", QStringLiteral(" \n\u3000"), "{}"},
        {"not JSON", QStringLiteral("<html>502</html>"), "{}"},
        {"a list", QStringLiteral("[1,2]"), "{}"},
        {"a text", QStringLiteral("\"Name\""), "{}"},
        {"an empty object", QStringLiteral("{}"), "{}"},
        {"an object, members in order", QStringLiteral(R"({"Name":"麺","Id":"1","A":null})"),
         R"({"Name":"麺","Id":"1","A":null})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseRawPayload(c.text).dump(), c.expected) << c.name;
}

TEST(YahooDebugTest, FormattedPayloadIsIndentedOrShownAsItIs)
{
    const struct
    {
        const char *name;
        QString text;
        QString expected;
    } cases[] = {
        {"empty", QString(), QStringLiteral("No raw payload")},
        {"not JSON", QStringLiteral("oops {"), QStringLiteral("oops {")},
        {"a list", QStringLiteral("[{\"Name\":\"x\"}]"), QStringLiteral("[{\"Name\":\"x\"}]")},
        {"an empty object", QStringLiteral("{}"), QStringLiteral("{}")},
        {"nested, members in order",
         QStringLiteral(R"({"Name":"麺処","Geometry":{"Coordinates":"139.6941,35.6914"},"Genre":[1]})"),
         QStringLiteral(
             "{\n  \"Name\": \"麺処\",\n  \"Geometry\": {\n    \"Coordinates\": \"139.6941,35.6914\"\n  },\n"
             "  \"Genre\": [\n    1\n  ]\n}")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatRawPayload(c.text), c.expected) << c.name;
}

TEST(YahooDebugTest, SummaryReadsTheCandidateAndItsPayload)
{
    // The payload's address carries the building and floor, but the summary's Address comes from
    // the candidate itself. The floor is 3 in the payload while the candidate holds -1, and the
    // summary shows the payload's 3.
    const QString payload = QStringLiteral(
        R"({"Id":"11856401","Gid":"gJBt1XbQ3jY","Name":"麺処 西新宿一丁",)"
        R"("Geometry":{"Type":"point","Coordinates":"139.6941,35.6914"},)"
        R"("Property":{"Address":"東京都新宿区西新宿2-4-1 新宿NSビルB1F",)"
        R"("Genre":[{"Code":"0101001","Name":"ラーメン"},{"Code":"0101999","Name":""},{"Code":"0101002","Name":"つけ麺"}],)"
        R"("Building":{"Id":"B1","Name":"新宿NSビル","Floor":3},"PlaceInfo":{"FloorName":"B1F"}}})");
    const QList<DebugLine> expected{
        {QStringLiteral("ProviderPlaceId"), QStringLiteral("gJBt1XbQ3jY")},
        {QStringLiteral("Name"), QStringLiteral("麺処 西新宿一丁")},
        {QStringLiteral("Address"), QStringLiteral("東京都新宿区西新宿2-4-1")},
        // The empty genre name keeps its place, unlike in the category.
        {QStringLiteral("Genre"), QStringLiteral("ラーメン, , つけ麺")},
        {QStringLiteral("Building.Name"), QStringLiteral("新宿NSビル")},
        {QStringLiteral("PlaceInfo.FloorName"), QStringLiteral("B1F")},
        // A number in its text form.
        {QStringLiteral("Building.Floor"), QStringLiteral("3")},
        {QStringLiteral("Coordinates"), QStringLiteral("139.6941,35.6914")},
    };
    EXPECT_EQ(buildYahooDebugSummary(candidate(payload)), expected);
}

TEST(YahooDebugTest, SummaryOfUnusualPayloads)
{
    // All four path values empty.
    const QStringList none{QString(), QString(), QString(), QString()};
    const struct
    {
        const char *name;
        QString payload;
        QString genre;
        QStringList paths;
    } cases[] = {
        {"empty payload: the candidate's own category", QString(), QStringLiteral("ラーメン, つけ麺"), none},
        {"not JSON", QStringLiteral("{\"Property\":"), QStringLiteral("ラーメン, つけ麺"), none},
        {"a JSON list", QStringLiteral(R"([{"Property":{"Building":{"Name":"x"}}}])"),
         QStringLiteral("ラーメン, つけ麺"), none},
        {"an empty object", QStringLiteral("{}"), QStringLiteral("ラーメン, つけ麺"), none},
        {"Building as a list counts as absent",
         QStringLiteral(R"({"Property":{"Building":[{"Name":"新宿NSビル","Floor":"B1F"}]}})"),
         QStringLiteral("ラーメン, つけ麺"), none},
        {"Genre elements that are not objects, names that are not texts",
         QStringLiteral(R"({"Property":{"Genre":["カレー",{"Name":7},{"Code":"1"},{"Name":"カレー"}]}})"),
         QStringLiteral("カレー"), none},
        {"Genre that is not a list", QStringLiteral(R"({"Property":{"Genre":{"Name":"カレー"}}})"),
         QStringLiteral("ラーメン, つけ麺"), none},
        {"a single empty genre name falls back to the category",
         QStringLiteral(R"({"Property":{"Genre":[{"Name":""}]}})"), QStringLiteral("ラーメン, つけ麺"), none},
        {"two empty genre names are not empty",
         QStringLiteral(R"({"Property":{"Genre":[{"Name":""},{"Name":""}]}})"), QStringLiteral(", "), none},
        {"nulls read as empty, other values as JSON",
         QStringLiteral(R"({"Geometry":{"Coordinates":null},"Property":{"PlaceInfo":{"FloorName":null},)"
                        R"("Building":{"Name":["A"],"Floor":true}}})"),
         QStringLiteral("ラーメン, つけ麺"),
         QStringList{QStringLiteral("[\"A\"]"), QString(), QStringLiteral("true"), QString()}},
        {"Property that is not an object", QStringLiteral(R"({"Property":"x","Geometry":[1]})"),
         QStringLiteral("ラーメン, つけ麺"), none},
    };
    for (const auto &c : cases) {
        const QList<DebugLine> summary = buildYahooDebugSummary(candidate(c.payload));
        // Every case must still give all eight lines, since the checks below index into them.
        ASSERT_EQ(summary.size(), 8) << c.name;
        EXPECT_EQ(summary[0].value, QStringLiteral("gJBt1XbQ3jY")) << c.name;
        EXPECT_EQ(summary[3].value, c.genre) << c.name;
        EXPECT_EQ(pathValues(summary), c.paths) << c.name;
    }
}

TEST(YahooDebugTest, DebugToolsOnlyForYahooCandidatesWhileEnabled)
{
    const struct
    {
        QString provider;
        bool enabled;
        bool shown;
    } cases[] = {
        {QStringLiteral("yahoo"), true, true},  {QStringLiteral("yahoo"), false, false},
        {QStringLiteral("mock"), true, false},  {QStringLiteral("manual"), true, false},
        {QStringLiteral("Yahoo"), true, false},
    };
    for (const auto &c : cases) {
        Place::Fields fields = candidate(QString()).fields();
        fields.provider = c.provider;
        EXPECT_EQ(showsYahooDebugTools(Place(fields), c.enabled), c.shown)
            << c.provider.toStdString() << " " << c.enabled;
    }
}

} // namespace
} // namespace noonstride
