/*
 * Checks the pure functions behind the base-location form, each taking form fields or a stored
 * base and returning new values, with no screen or controller involved. A stored base becomes
 * fields through prefilledBaseForm, the fields change by picking a search candidate, a map point
 * or a typed address, and baseLocationInput turns them back into a save input whose memo merges
 * the address and memo fields. Further cases cover the reset after deletion and the Japanese texts
 * of candidate tiles, the current-base summary rows and the deletion dialog.
 */
#include "controller_harness.h"
#include "ui/tabs/base/base_form.h"

#include <gtest/gtest.h>

namespace noonstride::test {
namespace {

// With no stored base the form starts named Office, with the elevator switch on and no selected
// point.
TEST(BaseForm, FreshFormAndPrefillFromTheStoredBase)
{
    const BaseFormFields fresh = prefilledBaseForm(std::nullopt);
    EXPECT_EQ(fresh.name, QStringLiteral("Office"));
    EXPECT_TRUE(fresh.address.isEmpty());
    EXPECT_TRUE(fresh.hasElevator);
    EXPECT_FALSE(fresh.hasSelectedPoint());

    // A two-line memo comes back whole into the address field; the memo field starts empty.
    const BaseLocation base({.id = QStringLiteral("1700000000000"),
                             .name = QStringLiteral("新宿センタービル"),
                             .lat = 35.691,
                             .lng = 139.695,
                             .floorLabel = QStringLiteral("26F"),
                             .entryFloorLabel = QStringLiteral("B1"),
                             .hasElevator = false,
                             .elevatorRideCount = 2,
                             .memo = QStringLiteral("東京都新宿区西新宿1-25-1\n北側エレベータ")});
    // Because saving merges address and memo, putting the whole stored memo into the address field
    // lets an unchanged round trip store it again; the ride count 2 comes back as the text "2".
    const BaseFormFields fields = prefilledBaseForm(base);
    EXPECT_EQ(fields.address, QStringLiteral("東京都新宿区西新宿1-25-1\n北側エレベータ"));
    EXPECT_TRUE(fields.memo.isEmpty());
    EXPECT_EQ(fields.rideCount, QStringLiteral("2"));
    EXPECT_FALSE(fields.hasElevator);
    EXPECT_EQ(fields.selectedLat, 35.691);
    // Saving unchanged stores the same memo again.
    EXPECT_EQ(baseLocationInput(fields).memo, base.memo());
}

// Each side is trimmed and an empty side is dropped, and two sides equal after trimming collapse
// to one; otherwise the address comes first and the memo follows on a new line, so "丸の内" and "北口"
// give "丸の内\n北口", and two blank sides give an empty memo.
TEST(BaseForm, MergedMemo)
{
    const struct
    {
        const char *address;
        const char *memo;
        const char *merged;
    } cases[] = {
        {"東京都千代田区丸の内1-1", "", "東京都千代田区丸の内1-1"},
        {"", "自宅周辺", "自宅周辺"},
        {"  丸の内  ", " 丸の内 ", "丸の内"},
        {"丸の内", "北口", "丸の内\n北口"},
        {" ", " ", ""},
    };
    // toStdString yields UTF-8, so the expected values can stay plain char literals compared as
    // std::string.
    for (const auto &c : cases)
        EXPECT_EQ(mergedBaseMemo(QString::fromUtf8(c.address), QString::fromUtf8(c.memo)).toStdString(),
                  c.merged)
            << c.address << " / " << c.memo;
}

// A candidate replaces name, floor and address and clears entry floor and ride count, while memo
// and elevator switch stay as typed; the building name is preferred for the name, and an empty one
// falls back to the place name, as the two cases show.
TEST(BaseForm, ACandidateFillsTheFormButKeepsMemoAndSwitch)
{
    BaseFormFields fields = prefilledBaseForm(std::nullopt);
    fields.entryFloor = QStringLiteral("2F");
    fields.rideCount = QStringLiteral("3");
    fields.memo = QStringLiteral("メモ");
    fields.hasElevator = false;
    const struct
    {
        const char *buildingName;
        const char *expectedName;
    } cases[] = {{"新宿センタービル", "新宿センタービル"}, {"", "西新宿一丁目"}};
    for (const auto &c : cases) {
        const Place candidate = place(QStringLiteral("base-1"), QStringLiteral("西新宿一丁目"), 35.69, 139.69,
                                      {.address = QStringLiteral("東京都新宿区西新宿1"),
                                       .buildingName = QString::fromUtf8(c.buildingName),
                                       .floorLabel = QStringLiteral("26F")});
        const BaseFormFields filled = withBaseCandidate(fields, candidate);
        EXPECT_EQ(filled.name.toStdString(), c.expectedName);
        EXPECT_EQ(filled.floor, QStringLiteral("26F"));
        EXPECT_EQ(filled.address, QStringLiteral("東京都新宿区西新宿1"));
        EXPECT_TRUE(filled.entryFloor.isEmpty());
        EXPECT_TRUE(filled.rideCount.isEmpty());
        EXPECT_EQ(filled.memo, QStringLiteral("メモ"));
        EXPECT_FALSE(filled.hasElevator);
        EXPECT_EQ(filled.selectedCandidateId, QStringLiteral("base-1"));
        // The point line prints six decimals, so 35.69 shows as 35.690000.
        EXPECT_EQ(selectedPointLine(filled), QStringLiteral("選択座標: 35.690000, 139.690000"));

        // A point on the map keeps the texts and drops the highlight.
        const BaseFormFields picked = withBasePoint(filled, 35.6812368, 139.7671249);
        // Name, floor and address survive a map pick; the new point is rounded to six decimals,
        // 35.6812368 showing as 35.681237.
        EXPECT_EQ(picked.name, filled.name);
        EXPECT_TRUE(picked.selectedCandidateId.isEmpty());
        EXPECT_EQ(selectedPointLine(picked), QStringLiteral("選択座標: 35.681237, 139.767125"));
    }
}

// The trimmed search text becomes the address only when the address is empty. The name is replaced
// only when it is exactly Office or blank after trimming, and an empty search then gives Base;
// "Office " with a trailing space is kept as typed. No case leaves a selected point.
TEST(BaseForm, TypedAddress)
{
    const struct
    {
        const char *search;
        const char *name;
        const char *address;
        const char *expectedName;
        const char *expectedAddress;
    } cases[] = {
        {"", "Office", "", "Base", ""},
        {" 丸の内ビル ", "Office", "", "丸の内ビル", "丸の内ビル"},
        {"丸の内ビル", "  ", "千代田区", "丸の内ビル", "千代田区"},
        {"丸の内ビル", "本社", "", "本社", "丸の内ビル"},
        {"丸の内ビル", "Office ", "", "Office ", "丸の内ビル"},
    };
    for (const auto &c : cases) {
        BaseFormFields fields;
        fields.searchText = QString::fromUtf8(c.search);
        fields.name = QString::fromUtf8(c.name);
        fields.address = QString::fromUtf8(c.address);
        const BaseFormFields typed = withTypedAddress(fields);
        EXPECT_EQ(typed.name.toStdString(), c.expectedName) << c.search << "/" << c.name;
        EXPECT_EQ(typed.address.toStdString(), c.expectedAddress) << c.search << "/" << c.name;
        EXPECT_FALSE(typed.hasSelectedPoint());
    }
}

// Name and floor are trimmed, a label like 26F yields the floor number 26, and a label without
// digits such as ロビー yields no number.
TEST(BaseForm, SavedValues)
{
    BaseFormFields fields;
    fields.name = QStringLiteral("  本社 ");
    fields.floor = QStringLiteral(" 26F ");
    fields.entryFloor = QStringLiteral("ロビー");
    fields.rideCount = QStringLiteral("2");
    fields.hasElevator = false;
    fields.address = QStringLiteral("丸の内");
    fields.memo = QStringLiteral("北口");
    fields.selectedLat = 35.68;
    fields.selectedLng = 139.76;
    const BaseLocationInput input = baseLocationInput(fields);
    EXPECT_EQ(input.name, QStringLiteral("本社"));
    EXPECT_EQ(input.floorLabel, QStringLiteral("26F"));
    EXPECT_EQ(input.floorNumber, 26);
    EXPECT_EQ(input.entryFloorLabel, QStringLiteral("ロビー"));
    EXPECT_EQ(input.entryFloorNumber, std::nullopt);
    // The ride count is kept with the switch off.
    EXPECT_EQ(input.elevatorRideCount, 2);
    EXPECT_FALSE(input.hasElevator);
    EXPECT_EQ(input.memo, QStringLiteral("丸の内\n北口"));
    EXPECT_EQ(input.lat, 35.68);

    // A ride count that does not parse as a number is saved as no count rather than rejected.
    fields.rideCount = QStringLiteral("two");
    EXPECT_EQ(baseLocationInput(fields).elevatorRideCount, std::nullopt);

    // A name of spaces is missing.
    fields.name = QStringLiteral("   ");
    EXPECT_EQ(baseNameError(fields), QStringLiteral("必須です"));
    fields.name = QStringLiteral("本社");
    EXPECT_TRUE(baseNameError(fields).isNull());
}

// Deletion clears the candidate, memo and switch along with everything else, so the result equals
// a default-built form carrying only the search text.
TEST(BaseForm, AfterDeletingOnlyTheSearchTextStays)
{
    BaseFormFields fields =
        withBaseCandidate(BaseFormFields{}, place(QStringLiteral("b"), QStringLiteral("ビル"), 35, 139));
    fields.searchText = QStringLiteral("丸の内");
    fields.memo = QStringLiteral("メモ");
    fields.hasElevator = false;
    BaseFormFields expected;
    expected.searchText = QStringLiteral("丸の内");
    EXPECT_EQ(afterBaseDeleted(fields), expected);
}

// Tags list the provider upper-cased, then floor label and category; parts that are empty are left
// out, so a mock place with neither gives only MOCK.
TEST(BaseForm, CandidateTileTexts)
{
    const Place candidate = place(QStringLiteral("base-1"), QStringLiteral("西新宿一丁目"), 35.69, 139.69,
                                  {.provider = QStringLiteral("yahoo"),
                                   .floorLabel = QStringLiteral("B1F"),
                                   .category = QStringLiteral("オフィスビル")});
    EXPECT_EQ(baseCandidateTitle(candidate), QStringLiteral("西新宿一丁目"));
    EXPECT_EQ(baseCandidateTags(candidate), (QStringList{"YAHOO", "B1F", "オフィスビル"}));
    EXPECT_EQ(baseCandidateTags(place(QStringLiteral("m"), QStringLiteral("m"), 0, 0, {.provider = "mock"})),
              QStringList{"MOCK"});
}

// Without a base five rows show the record count and 未設定. With a base the elevator flag picks the
// support text, the ride-count row appears only when the elevator is on, and an edit hint closes
// the list; coordinates print with four decimals, 35.681236 becoming 35.6812.
TEST(BaseForm, CurrentBaseRows)
{
    using Rows = QList<MetricRow>;
    const Rows none = currentBaseRows(std::nullopt, 4);
    EXPECT_EQ(none, (Rows{{"登録記録数", "4 件"},
                          {"基準地点", "未設定"},
                          {"拠点フロア", "未設定"},
                          {"出入口フロア", "未設定"},
                          {"縦移動補助", "未設定"}}));
    EXPECT_TRUE(currentBaseCoordinateLine(std::nullopt).isEmpty());

    const BaseLocation withElevator({.id = "1",
                                     .name = "本社",
                                     .lat = 35.681236,
                                     .lng = 139.767125,
                                     .floorLabel = "12F",
                                     .hasElevator = true});
    EXPECT_EQ(currentBaseRows(withElevator, 0), (Rows{{"登録記録数", "0 件"},
                                                      {"基準地点", "本社"},
                                                      {"拠点フロア", "12F"},
                                                      {"出入口フロア", "未設定"},
                                                      {"縦移動補助", "エレベータあり"},
                                                      {"乗車回数", "未設定"},
                                                      {"編集方法", "上のフォームを修正して「修正を保存」"}}));
    EXPECT_EQ(currentBaseCoordinateLine(withElevator), QStringLiteral("座標: 35.6812, 139.7671"));

    const BaseLocation stairs({.id = "1", .name = "本社", .hasElevator = false, .elevatorRideCount = 2});
    const Rows stairRows = currentBaseRows(stairs, 1);
    EXPECT_EQ(stairRows.at(4).value, QStringLiteral("階段中心"));
    EXPECT_EQ(stairRows.size(), 6); // no ride-count row without an elevator
}

// The dialog texts depend on the record count: with 0 the question says nothing related is
// deleted, with 3 it names the count, points to editing instead and warns it cannot be undone; the
// done message adds the count likewise.
TEST(BaseForm, DeletionTexts)
{
    EXPECT_EQ(
        baseDeletionQuestion(0),
        QStringLiteral("基準地点の設定を削除します。登録地や記録がないため、関連データの削除はありません。"));
    EXPECT_EQ(baseDeletionQuestion(3),
              QStringLiteral(
                  "この基準地点に紐づく登録地と 3 件の記録も削除します。基準地点の内容を直したいだけなら、"
                  "キャンセルして上のフォームから修正保存してください。削除後は元に戻せません。"));
    EXPECT_EQ(baseDeletedMessage(0), QStringLiteral("基準地点を削除しました。"));
    EXPECT_EQ(baseDeletedMessage(3), QStringLiteral("基準地点と 3 件の記録を削除しました。"));
}

} // namespace
} // namespace noonstride::test
