/*
 * Checks the Records tab's pure pieces: buildRecordRow turns a stored record into the row's name,
 * date, address, tags and optional lines; the best-tile functions build caption and value for the
 * longest route, the highest score and the most visited place; fixed functions give the dialog,
 * message, score-line and sort-chip texts. The RecordListModel tests feed successive record lists
 * to setRecords and record the signals it emits, checking that each new list reaches the view as
 * the smallest change: nothing, changed rows, removals, insertions, a single layout change, or a
 * reset only when other records take a place.
 */
#include "controller_harness.h"
#include "ui/tabs/records/record_list_model.h"
#include "ui/tabs/records/records_texts.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace noonstride::test {
namespace {

// Builds the record "r-1" at place "p-1", naming the place "麺処 西新宿" unless placeFields gives a
// name; placeFields also carries floors and elevator data.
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
    // Distances and score are rounded to whole numbers: 411.5 → "route 412m", 398.49 → "straight
    // 398m", 681.5 → "score 682"; the vertical tag is the sum of both floor counts, 11 + 2 = 13F.
    EXPECT_EQ(row.tags, (QStringList{"route 412m", "straight 398m", "vertical 13F", "score 682", "B1F",
                                     "entry 1F", "EVあり", "EV 2回", "テイクアウト", "v2"}));
    // The floor line keeps the two floor counts apart.
    EXPECT_EQ(row.floorsLine, QStringLiteral("拠点縦移動 11F / 店舗縦移動 2F"));
}

// Both cases leave the measured values at zero, which still produce their tags as "0m", "0F" and
// "0"; without floor labels no floor tags appear.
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
    // Copies the fields of a measured record and replaces only its place snapshot with JSON whose
    // name reads but whose lat is not a number.
    LunchChallengeRecord::Fields fields = measured({}).fields();
    fields.placeSnapshot = Json{{"name", "旧店舗"}, {"lat", "not a number"}};
    const RecordRow row = buildRecordRow(LunchChallengeRecord(fields));
    EXPECT_EQ(row.placeName, QStringLiteral("旧店舗"));
    // Seven tags, the same count as the zero-valued cases above that have no floor labels.
    EXPECT_EQ(row.tags.size(), 7);
}

TEST(BestTiles, CaptionNameAndValue)
{
    // 411.5 and 681.5 round to "412m" and "682", as in the row tags.
    const LunchChallengeRecord record = measured({.routeDistanceMeters = 411.5, .difficultyScore = 681.5});
    const struct
    {
        const char *name;
        BestTile tile;
        BestTile expected;
    } cases[] = {
        {"longest route", longestRouteTile(record), {"Longest route: 麺処 西新宿", "412m"}},
        {"highest difficulty", highestDifficultyTile(record), {"Highest difficulty: 麺処 西新宿", "682"}},
        {"most visited",
         mostVisitedTile(PlaceVisits{5, QStringLiteral("カレー食堂")}),
         {"Most visited: カレー食堂", "5 回"}},
        {"no record for the route", longestRouteTile(std::nullopt), {"Longest route: まだ記録なし", ""}},
        {"no record for the score",
         highestDifficultyTile(std::nullopt),
         {"Highest difficulty: まだ記録なし", ""}},
        {"no place visited", mostVisitedTile(std::nullopt), {"Most visited: まだ記録なし", ""}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.tile.text, c.expected.text) << c.name;
        EXPECT_EQ(c.tile.value, c.expected.value) << c.name;
    }
}

TEST(RecordsTexts, DeletionAndEditTexts)
{
    EXPECT_EQ(deleteRecordTitle(QStringLiteral("麺処 西新宿")),
              QStringLiteral("麺処 西新宿 の記録を削除しますか？"));
    EXPECT_EQ(deleteRecordMessage(), QStringLiteral("この記録を削除します。削除後は元に戻せません。"));
    EXPECT_EQ(recordDeletedMessage(), QStringLiteral("記録を削除しました。"));
    EXPECT_EQ(recordUpdatedMessage(), QStringLiteral("記録を更新しました。"));
}

TEST(RecordsTexts, ScoreLineAndRecalculationMessages)
{
    // The version in the line is always v2 here; only the count of outdated records follows the
    // argument.
    EXPECT_EQ(scoreVersionLine(0), QStringLiteral("現行スコアバージョン: v2 / 未更新: 0件"));
    EXPECT_EQ(scoreVersionLine(3), QStringLiteral("現行スコアバージョン: v2 / 未更新: 3件"));
    // A count of zero gets its own sentence rather than "0 件".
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
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moves(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // The first records are new rows.
    model.setRecords({first, second});
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), RecordListModel::PlaceNameRole).toString(), QStringLiteral("B"));

    // The same records in the same order: nothing to do.
    model.setRecords({first, second});
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(changes.count(), 0);

    // An edited record in its place: only its row changes, the view keeps its position.
    LunchChallengeRecord::Fields edited = second.fields();
    edited.menu = QStringLiteral("カレー");
    // Only row 1's record differs, so only row 1 is reported changed and its rebuilt menu line is
    // served.
    model.setRecords({first, LunchChallengeRecord(edited)});
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.data(model.index(1), RecordListModel::MenuLineRole).toString(),
              QStringLiteral("Menu: カレー"));

    // Another order moves the rows.
    model.setRecords({LunchChallengeRecord(edited), first});
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(model.data(model.index(0), RecordListModel::RecordIdRole).toString(), QStringLiteral("r-2"));
    EXPECT_EQ(resets.count(), 0);
}

// What a model tells its views, one line per signal.
void watch(QAbstractItemModel &model, QStringList &log)
{
    QObject::connect(&model, &QAbstractItemModel::modelReset,
                     [&log] { log.append(QStringLiteral("reset")); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&log](const QModelIndex &, int first, int last) {
                         log.append(QStringLiteral("removed %1-%2").arg(first).arg(last));
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&log](const QModelIndex &, int first, int last) {
                         log.append(QStringLiteral("inserted %1-%2").arg(first).arg(last));
                     });
    QObject::connect(&model, &QAbstractItemModel::layoutChanged,
                     [&log] { log.append(QStringLiteral("moved")); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&log](const QModelIndex &from, const QModelIndex &to) {
                         // A single row is logged as "changed 2", a range as "changed 1-3".
                         log.append(from.row() == to.row()
                                        ? QStringLiteral("changed %1").arg(from.row())
                                        : QStringLiteral("changed %1-%2").arg(from.row()).arg(to.row()));
                     });
}

// The record ids in the model's row order.
QStringList shownIds(const RecordListModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), RecordListModel::RecordIdRole).toString());
    return ids;
}

// A new list reaches the view as the smallest change, so that the view keeps its place: only a list with
// other records resets it.
TEST(RecordListModel, ChangesTheRowsAsLittleAsPossible)
{
    // Each record's place is named after its id, e.g. "a" at "p-a".
    const auto recordOf = [](const char *id) {
        return storedRecord(
            QString::fromLatin1(id), QStringLiteral("base-1"),
            place(QStringLiteral("p-") + QString::fromLatin1(id), QString::fromLatin1(id), 35.69, 139.69));
    };
    const LunchChallengeRecord a = recordOf("a"), b = recordOf("b"), c = recordOf("c"), d = recordOf("d"),
                               e = recordOf("e"), x = recordOf("x");
    LunchChallengeRecord::Fields editedFields = c.fields();
    editedFields.menu = QStringLiteral("カレー");
    const LunchChallengeRecord edited(editedFields);

    // Each case starts again from a to e: "records deleted apart" keeps b and d and removes rows
    // 4, 2 and 0 from the end, so earlier indices still hold; "other records" puts x where c was
    // and resets; an edit that also moves its record is reported only as "moved".
    const struct
    {
        const char *name;
        QList<LunchChallengeRecord> next;
        QStringList told;
    } cases[] = {
        {"the same list", {a, b, c, d, e}, {}},
        {"one record edited", {a, b, edited, d, e}, {"changed 2"}},
        {"records deleted", {a, d, e}, {"removed 1-2"}},
        {"records deleted apart", {b, d}, {"removed 4-4", "removed 2-2", "removed 0-0"}},
        {"a record deleted, another edited", {a, b, edited, e}, {"removed 3-3", "changed 2"}},
        {"a new record first", {x, a, b, c, d, e}, {"inserted 0-0"}},
        {"another order", {e, d, c, b, a}, {"moved"}},
        {"an edit that moves its record", {edited, a, b, d, e}, {"moved"}},
        {"other records", {a, b, x, d, e}, {"reset"}},
        {"no records", {}, {"removed 0-4"}},
    };
    for (const auto &testCase : cases) {
        RecordListModel model;
        model.setRecords({a, b, c, d, e});
        // Rows already built must not show what they showed before.
        for (int row = 0; row < model.rowCount(); ++row)
            model.data(model.index(row), RecordListModel::MenuLineRole);
        QStringList told;
        watch(model, told);
        model.setRecords(testCase.next);
        EXPECT_EQ(told, testCase.told) << testCase.name;

        QStringList expectedIds;
        for (const LunchChallengeRecord &record : testCase.next)
            expectedIds.append(record.id());
        EXPECT_EQ(shownIds(model), expectedIds) << testCase.name;
        // Each row's menu line must match a fresh build from the record now in that row, including
        // the edited record in the cases that move or change it.
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.data(model.index(row), RecordListModel::MenuLineRole).toString(),
                      buildRecordRow(testCase.next.at(row)).menuLine)
                << testCase.name << " row " << row;
        }
    }
}

} // namespace
} // namespace noonstride::test
