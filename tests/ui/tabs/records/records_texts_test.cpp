#include "controller_harness.h"
#include "ui/tabs/records/record_list_model.h"
#include "ui/tabs/records/records_texts.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace noonstride::test {
namespace {

LunchChallengeRecord measured(LunchChallengeRecord::Fields fields, Place::Fields placeFields = {})
{
    placeFields.name = placeFields.name.isEmpty() ? QStringLiteral("麺処 西新宿") : placeFields.name;
    const Place visited = place(QStringLiteral("p-1"), placeFields.name, 35.69, 139.69, placeFields);
    return storedRecord(QStringLiteral("r-1"), QStringLiteral("base-1"), visited, std::move(fields));
}

TEST(RecordRow, ShowsEveryMeasuredValueAsTags)
{
    const RecordRow row =
        buildRecordRow(measured({.visitedAt = PreciseDateTime::fromDateTime(QDate(2025, 3, 7), 12, 5, 0, 0),
                                 .dineType = DineType::takeout,
                                 .straightLineDistanceMeters = 398.49,
                                 .routeDistanceMeters = 411.5,
                                 .baseVerticalFloors = 11,
                                 .placeVerticalFloors = 2,
                                 .difficultyScore = 681.5,
                                 .scoreVersion = 2},
                                {.address = QStringLiteral("東京都新宿区西新宿1-1"),
                                 .floorLabel = QStringLiteral("B1F"),
                                 .entranceFloorLabel = QStringLiteral("1F"),
                                 .hasElevator = true,
                                 .elevatorRideCount = 2}));
    EXPECT_EQ(row.placeName, QStringLiteral("麺処 西新宿"));
    EXPECT_EQ(row.dateText, QStringLiteral("2025/3/7"));
    EXPECT_EQ(row.address, QStringLiteral("東京都新宿区西新宿1-1"));
    EXPECT_EQ(row.tags, (QStringList{"route 412m", "straight 398m", "vertical 13F", "score 682", "B1F",
                                     "entry 1F", "EVあり", "EV 2回", "テイクアウト", "v2"}));
    EXPECT_EQ(row.floorsLine, QStringLiteral("拠点縦移動 11F / 店舗縦移動 2F"));
}

TEST(RecordRow, OptionalTagsAndLines)
{
    const struct
    {
        const char *name;
        LunchChallengeRecord record;
        QStringList tags;
        QString menu;
        QString price;
        QString payment;
        QString memo;
    } cases[] = {
        {"elevator without a ride count, price 0",
         measured({.menu = QStringLiteral("醤油ラーメン"),
                   .price = 0,
                   .paymentMethod = QStringLiteral("現金"),
                   .memo = QStringLiteral("混んでいた"),
                   .scoreVersion = 2},
                  {.hasElevator = true}),
         {"route 0m", "straight 0m", "vertical 0F", "score 0", "EVあり", "店内飲食", "v2"},
         "Menu: 醤油ラーメン",
         "Price: 0",
         "Payment: 現金",
         "混んでいた"},
        {"stairs with a ride count, no price, outdated score",
         measured({.scoreVersion = 1}, {.hasElevator = false, .elevatorRideCount = 3}),
         {"route 0m", "straight 0m", "vertical 0F", "score 0", "階段中心", "店内飲食", "v1"},
         "",
         "",
         "",
         ""},
    };
    for (const auto &c : cases) {
        const RecordRow row = buildRecordRow(c.record);
        EXPECT_EQ(row.tags, c.tags) << c.name;
        EXPECT_EQ(row.menuLine, c.menu) << c.name;
        EXPECT_EQ(row.priceLine, c.price) << c.name;
        EXPECT_EQ(row.paymentLine, c.payment) << c.name;
        EXPECT_EQ(row.memo, c.memo) << c.name;
    }
}

// A snapshot that no longer reads as a place still gives a row with what it holds.
TEST(RecordRow, DamagedSnapshotStillGivesARow)
{
    LunchChallengeRecord::Fields fields = measured({}).fields();
    fields.placeSnapshot = Json{{"name", "旧店舗"}, {"lat", "not a number"}};
    const RecordRow row = buildRecordRow(LunchChallengeRecord(fields));
    EXPECT_EQ(row.placeName, QStringLiteral("旧店舗"));
    EXPECT_EQ(row.tags.size(), 7);
}

TEST(RecordsTexts, ScoreLineAndRecalculationMessages)
{
    EXPECT_EQ(scoreVersionLine(0), QStringLiteral("現行スコアバージョン: v2 / 未更新: 0件"));
    EXPECT_EQ(scoreVersionLine(3), QStringLiteral("現行スコアバージョン: v2 / 未更新: 3件"));
    EXPECT_EQ(recalculationMessage(0), QStringLiteral("再計算の差分はありませんでした。"));
    EXPECT_EQ(recalculationMessage(12), QStringLiteral("12 件のスコアを再計算しました。"));
    EXPECT_EQ(sortChipLabels(), (QStringList{"最新順", "最短距離順", "難易度順"}));
}

TEST(RecordListModel, BuildsRowsOnDemandAndRefreshesOnlyReplacedRecords)
{
    const Place a = place(QStringLiteral("p-a"), QStringLiteral("A"), 35.69, 139.69);
    const Place b = place(QStringLiteral("p-b"), QStringLiteral("B"), 35.69, 139.70);
    const LunchChallengeRecord first = storedRecord(QStringLiteral("r-1"), QStringLiteral("base-1"), a);
    const LunchChallengeRecord second = storedRecord(QStringLiteral("r-2"), QStringLiteral("base-1"), b);

    RecordListModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setRecords({first, second});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), RecordListModel::PlaceNameRole).toString(), QStringLiteral("B"));

    // The same records in the same order: nothing to do.
    model.setRecords({first, second});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(changes.count(), 0);

    // An edited record in its place: only its row changes, the view keeps its position.
    LunchChallengeRecord::Fields edited = second.fields();
    edited.menu = QStringLiteral("カレー");
    model.setRecords({first, LunchChallengeRecord(edited)});
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.data(model.index(1), RecordListModel::MenuLineRole).toString(),
              QStringLiteral("Menu: カレー"));

    // Another order resets.
    model.setRecords({LunchChallengeRecord(edited), first});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.data(model.index(0), RecordListModel::RecordIdRole).toString(), QStringLiteral("r-2"));
}

} // namespace
} // namespace noonstride::test
