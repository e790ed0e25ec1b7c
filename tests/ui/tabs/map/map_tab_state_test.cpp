// The Map tab's state over the real controller (in-memory store): the effective selection, the camera
// moved only by picking a place, editing through the record sheet's request, and deleting a place's
// records after the confirmation, with the sheet and the dialog answered by the test.
#include "controller_harness.h"
#include "ui/common/place_variant.h"
#include "ui/tabs/map/map_tab_state.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace noonstride::test {
namespace {

// Only ramen carries an address and a floor label; "B1F" comes back as the last summary tag in the
// first test.
const Place ramen =
    place(QStringLiteral("p-ramen"), QStringLiteral("麺処 西新宿"), 35.6905, 139.6930,
          {.address = QStringLiteral("東京都新宿区西新宿1-2-3"), .floorLabel = QStringLiteral("B1F")});
const Place curry = place(QStringLiteral("p-curry"), QStringLiteral("カレー食堂"), 35.6920, 139.6950);
const Place soba = place(QStringLiteral("p-soba"), QStringLiteral("そば処 都庁前"), 35.6890, 139.6910);

// Every visit is at noon on the given day with the same 300 m route and difficulty 400, so each
// place averages 400 and its best is 300m. A larger day is a later visit: r1 (day 6) is ramen's
// latest record and r2 (day 5) is curry's.
LunchChallengeRecord visit(const char *id, const Place &visited, int day, const char *base = "base-1")
{
    return storedRecord(
        QString::fromLatin1(id), QString::fromLatin1(base), visited,
        {.visitedAt = localTime(day, 12), .routeDistanceMeters = 300, .difficultyScore = 400});
}

class MapTabStateTest : public ::testing::Test
{
protected:
    // Ramen three times and curry twice at the office, soba once; ramen once more from another base.
    void SetUp() override
    {
        // Six records belong to base-1, which gives counts of 3, 2 and 1 for ramen, curry and
        // soba. r7 belongs to base-2, so it is left out of the tab's counts but stays in the
        // controller's record list.
        data.loadWith(officeBase(), {ramen, curry, soba},
                      {visit("r1", ramen, 6), visit("r2", curry, 5), visit("r3", ramen, 4),
                       visit("r4", soba, 3), visit("r5", curry, 2), visit("r6", ramen, 1),
                       visit("r7", ramen, 7, "base-2")});
        state = std::make_unique<MapTabState>();
        state->setMessages(&messages);
        state->setController(&data.controller);
    }

    // The ids of the state's entries, in ranking order.
    QStringList rankedIds() const
    {
        QStringList ids;
        for (const SharedPlaceEntry &entry : state->entries())
            ids.append(entry.place.id());
        return ids;
    }
    // The ids of the ranking model's rows whose IsSelectedRole is true. A single selection gives
    // exactly one id, and no selection gives an empty list.
    QStringList selectedRows() const
    {
        QStringList rows;
        MapRankingModel *ranking = state->ranking();
        for (int row = 0; row < ranking->rowCount(); ++row) {
            if (ranking->data(ranking->index(row), MapRankingModel::IsSelectedRole).toBool())
                rows.append(ranking->data(ranking->index(row), MapRankingModel::PlaceIdRole).toString());
        }
        return rows;
    }
    // Reads the controller, not the tab, so r7 from base-2 is included: 7 records before a delete.
    QStringList recordIds() const
    {
        QStringList ids;
        for (const LunchChallengeRecord &record : data.controller.records())
            ids.append(record.id());
        return ids;
    }

    ControllerHarness data;
    TransientMessages messages;
    std::unique_ptr<MapTabState> state;
};

TEST_F(MapTabStateTest, TheFirstRankedPlaceIsSelectedWithoutMovingTheCamera)
{
    // Ranked by visit count at the base: ramen 3, curry 2, soba 1.
    EXPECT_EQ(rankedIds(), (QStringList{"p-ramen", "p-curry", "p-soba"}));
    // 6, not 7: r7 is at base-2.
    EXPECT_EQ(state->recordCount(), 6);
    EXPECT_EQ(state->placeCount(), 3);
    EXPECT_EQ(state->selectedPlaceId().toString(), QStringLiteral("p-ramen"));
    // The selection comes from the ranking, not from a pick.
    EXPECT_EQ(state->pickedPlaceId(), std::nullopt);
    EXPECT_EQ(selectedRows(), QStringList{"p-ramen"});
    // "3 records" is ramen's visit count, "avg 400" its difficulty, "best 300m" its route distance
    // and "B1F" its floor label.
    EXPECT_EQ(state->summary().value(QStringLiteral("tags")).toStringList(),
              (QStringList{"3 records", "avg 400", "best 300m", "B1F"}));
    // Only a pick positions the camera, and nothing has been picked yet.
    EXPECT_FALSE(state->camera()->isPositioned());
    // The places for the map and the radar, in ranking order, read back as places with what they show.
    ASSERT_EQ(state->places().size(), 3);
    // Index 1 holds curry, the second-ranked place, because the list follows the ranking order.
    const Place shown = placeFromVariantMap(state->places().at(1).toMap());
    EXPECT_EQ(shown.id(), curry.id());
    EXPECT_EQ(shown.name(), curry.name());
    EXPECT_EQ(shown.lat(), curry.lat());
    EXPECT_EQ(shown.lng(), curry.lng());
}

TEST_F(MapTabStateTest, PickingAPlaceSelectsItAndMovesTheCamera)
{
    QSignalSpy selections(state.get(), &MapTabState::selectedPlaceIdChanged);
    state->select(QStringLiteral("p-soba"));
    EXPECT_EQ(state->selectedPlaceId().toString(), QStringLiteral("p-soba"));
    EXPECT_EQ(selectedRows(), QStringList{"p-soba"});
    // Exactly one change notification for one pick.
    EXPECT_EQ(selections.count(), 1);
    EXPECT_NEAR(state->camera()->latitude(), soba.lat(), 1e-9);
    EXPECT_NEAR(state->camera()->longitude(), soba.lng(), 1e-9);
    // A pick zooms to 16 on the place.
    EXPECT_EQ(state->camera()->zoom(), 16.0);

    // An id that names no place changes nothing.
    state->select(QStringLiteral("p-unknown"));
    EXPECT_EQ(state->selectedPlaceId().toString(), QStringLiteral("p-soba"));
    EXPECT_EQ(selections.count(), 1);
}

TEST_F(MapTabStateTest, APickedPlaceWhoseRecordsWentElsewhereFallsBackToTheFirst)
{
    state->select(QStringLiteral("p-soba"));
    // r4 is soba's only record at base-1, so soba drops out of the entries, and the selection
    // falls back to ramen, the first-ranked place.
    run(data.controller.deleteRecord(QStringLiteral("r4")));
    EXPECT_EQ(state->selectedPlaceId().toString(), QStringLiteral("p-ramen"));
    // The pick itself is kept: it is only not shown.
    EXPECT_EQ(state->pickedPlaceId(), QStringLiteral("p-soba"));
}

TEST_F(MapTabStateTest, UnrelatedNotificationsKeepThePlacesList)
{
    QSignalSpy placeChanges(state.get(), &MapTabState::placesChanged);
    // Changing the record sort changes no place, so placesChanged must not fire.
    data.controller.updateSort(RecordSort::difficulty);
    EXPECT_EQ(placeChanges.count(), 0);
    // An edit that leaves every place as it was keeps the list too.
    LunchChallengeRecord::Fields fields = data.controller.records().at(0).fields();
    // Reusing the record's id and visit time makes this an edit in place with the place unchanged.
    run(data.controller.saveRecord({.place = ramen,
                                    .visitedAt = fields.visitedAt,
                                    .timeLimitMinutes = 60,
                                    .menu = QStringLiteral("つけ麺"),
                                    .recordId = fields.id}));
    EXPECT_EQ(placeChanges.count(), 0);
    // The entries still pick up the edit even though the places list was not replaced.
    EXPECT_EQ(state->entries().at(0).latestRecord.menu(), QStringLiteral("つけ麺"));
}

TEST_F(MapTabStateTest, DeletingAPlacesRecordsAsksFirstAndKeepsOtherBases)
{
    state->select(QStringLiteral("p-ramen"));
    state->deleteSelected();
    ConfirmationPrompt *prompt = state->deletePrompt();
    ASSERT_TRUE(prompt->isOpen());
    EXPECT_EQ(prompt->title(), QStringLiteral("麺処 西新宿 の記録を削除しますか？"));
    EXPECT_EQ(prompt->message(),
              QStringLiteral("この基準地点に紐づく 3 件の記録を削除します。削除後は元に戻せません。"));
    // A refusal deletes nothing (all 7 records remain) and shows no message.
    prompt->answer(false);
    EXPECT_EQ(recordIds().size(), 7);
    EXPECT_FALSE(messages.isShown());

    state->deleteSelected();
    // The deletion finishes asynchronously, so the test waits for the message. It removes r1, r3
    // and r6, ramen's records at base-1, and keeps r7 at base-2.
    prompt->answer(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.isShown(); }));
    EXPECT_EQ(messages.text(), QStringLiteral("3 件の記録を削除しました。"));
    EXPECT_EQ(recordIds(), (QStringList{"r2", "r4", "r5", "r7"}));
    // The deleted place was the pick: the next first-ranked place is selected.
    EXPECT_EQ(state->pickedPlaceId(), std::nullopt);
    EXPECT_EQ(state->selectedPlaceId().toString(), QStringLiteral("p-curry"));
    EXPECT_EQ(selectedRows(), QStringList{"p-curry"});
}

TEST_F(MapTabStateTest, AFailedDeleteShowsWhy)
{
    // The next write to "records" fails. No place is picked, so the delete targets ramen, the
    // first-ranked place, and the store's error text becomes the message.
    data.store.failNextWrite(QStringLiteral("records"));
    state->deleteSelected();
    state->deletePrompt()->answer(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.isShown(); }));
    EXPECT_EQ(messages.text(), QStringLiteral("disk full while writing records"));
}

TEST_F(MapTabStateTest, EditOpensTheSheetForTheLatestRecord)
{
    // curry's latest record is r2 (day 5), not r5 (day 2).
    state->select(QStringLiteral("p-curry"));
    state->editSelected();
    SheetRequest *sheet = state->recordSheet();
    ASSERT_TRUE(sheet->isOpen());
    EXPECT_EQ(sheet->arguments().value(QStringLiteral("recordId")).toString(), QStringLiteral("r2"));
    EXPECT_EQ(placeFromVariantMap(sheet->arguments().value(QStringLiteral("place")).toMap()), curry);
    // A cancelled sheet shows no message.
    sheet->finish(false);
    EXPECT_FALSE(messages.isShown());

    state->editSelected();
    // A saved sheet shows the update message.
    sheet->finish(true);
    EXPECT_EQ(messages.text(), QStringLiteral("記録を更新しました。"));
}

TEST_F(MapTabStateTest, TheRankingShowsOnlyOnMyMap)
{
    EXPECT_TRUE(state->showsRanking());
    EXPECT_EQ(state->ranking()->rowCount(), 3);
    // Mode 1 empties the ranking model instead of hiding its rows.
    state->selectMode(1);
    EXPECT_EQ(state->mode(), 1);
    EXPECT_FALSE(state->showsRanking());
    EXPECT_EQ(state->ranking()->rowCount(), 0);
    EXPECT_EQ(state->subtitle(),
              QStringLiteral("基準値から徒歩15分圏内に登録したユーザーのお店をまとめて表示します。"));
    // Back in mode 0 the rows return with the first-ranked place selected again.
    state->selectMode(0);
    EXPECT_EQ(state->ranking()->rowCount(), 3);
    EXPECT_EQ(selectedRows(), QStringList{"p-ramen"});
}

TEST_F(MapTabStateTest, WithoutABaseThereIsNothingToShowOrDelete)
{
    run(data.controller.deleteBaseLocation());
    EXPECT_FALSE(state->hasBase());
    EXPECT_FALSE(state->hasEntries());
    EXPECT_TRUE(state->selectedPlaceId().isNull());
    EXPECT_FALSE(state->showsRanking());
    // Even an explicit request for a place with a visit opens no prompt when there is no base.
    state->deletePlaceRecords(SharedPlaceEntry{.place = ramen, .visitCount = 1});
    EXPECT_FALSE(state->deletePrompt()->isOpen());
}

} // namespace
} // namespace noonstride::test
