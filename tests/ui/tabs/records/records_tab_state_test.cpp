// The Records tab's state over the real controller (in-memory store): editing through the record sheet's
// request and deleting after the confirmation, with the sheet and the dialog answered by the test.
#include "controller_harness.h"
#include "ui/common/place_variant.h"
#include "ui/tabs/records/records_tab_state.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace noonstride::test {
namespace {

// The place as it was when r-1 was recorded, with an address; the store below holds ramenToday
// under the same id "p-ramen" but a longer name, so a test can tell the record's own snapshot from
// the place stored now.
const Place ramen = place(QStringLiteral("p-ramen"), QStringLiteral("麺処 西新宿"), 35.6905, 139.6930,
                          {.address = QStringLiteral("東京都新宿区西新宿1-2-3")});
// The same place as stored today: renamed since the visit.
const Place ramenToday =
    place(QStringLiteral("p-ramen"), QStringLiteral("麺処 西新宿 本店"), 35.6905, 139.6930);
const Place curry = place(QStringLiteral("p-curry"), QStringLiteral("カレー食堂"), 35.6920, 139.6950);

class RecordsTabStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store starts with the base, the renamed ramen place and curry, and two records for
        // "base-1": r-1 carries the ramen snapshot as recorded and r-2 carries curry.
        data.loadWith(officeBase(), {ramenToday, curry},
                      {storedRecord(QStringLiteral("r-1"), QStringLiteral("base-1"), ramen),
                       storedRecord(QStringLiteral("r-2"), QStringLiteral("base-1"), curry)});
        // A fresh state per test, held by a unique_ptr so that a test can destroy it while a write
        // is still pending.
        state = std::make_unique<RecordsTabState>();
        // The state reports its outcomes into this messages object, which the tests read through
        // text() and isShown().
        state->setMessages(&messages);
        state->setController(&data.controller);
    }

    // Reads the controller's own records in its order, so the checks see what was really kept
    // rather than what the tab shows.
    QStringList recordIds() const
    {
        QStringList ids;
        for (const LunchChallengeRecord &record : data.controller.records())
            ids.append(record.id());
        return ids;
    }

    ControllerHarness data;
    TransientMessages messages;
    std::unique_ptr<RecordsTabState> state;
};

TEST_F(RecordsTabStateTest, EditOpensTheSheetWithTheRecordsOwnPlace)
{
    // The stored place was renamed since the visit; the sheet gets the place as recorded.
    state->edit(QStringLiteral("r-1"));
    SheetRequest *sheet = state->recordSheet();
    ASSERT_TRUE(sheet->isOpen());
    EXPECT_EQ(sheet->arguments().value(QStringLiteral("recordId")).toString(), QStringLiteral("r-1"));
    // The sheet gets the snapshot name "麺処 西新宿", not the stored name "麺処 西新宿 本店".
    EXPECT_EQ(placeFromVariantMap(sheet->arguments().value(QStringLiteral("place")).toMap()), ramen);
}

TEST_F(RecordsTabStateTest, EditSaysUpdatedOnlyWhenTheSheetSaved)
{
    // One case per way the sheet can end: saved must leave the update message, closed must leave
    // no text.
    const struct
    {
        const char *name;
        bool saved;
        QString message;
    } cases[] = {{"saved", true, QStringLiteral("記録を更新しました。")}, {"closed", false, QString()}};
    for (const auto &c : cases) {
        // Clears what the previous case showed, so the closed case checks for no text at all
        // rather than a leftover message.
        messages.dismiss();
        state->edit(QStringLiteral("r-2"));
        state->recordSheet()->finish(c.saved);
        EXPECT_FALSE(state->recordSheet()->isOpen()) << c.name;
        EXPECT_EQ(messages.text(), c.message) << c.name;
    }
    // Neither ending adds or removes a record.
    EXPECT_EQ(recordIds(), (QStringList{"r-1", "r-2"}));
}

TEST_F(RecordsTabStateTest, ATabThatWentAwayWhileDeletingSaysNothing)
{
    // Holds the next write to "records" behind a gate, so the delete is still in flight when the
    // state is destroyed below.
    const std::shared_ptr<Gate> write = data.store.holdNext(QStringLiteral("records"));
    state->remove(QStringLiteral("r-1"));
    state->deletePrompt()->answer(true);
    state.reset();
    write->open();
    // Lets the completion that follows the opened gate run; the write reaches the store log, but
    // no message appears because the tab that asked is gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(data.store.log.contains(QStringLiteral("write records")));
    EXPECT_FALSE(messages.isShown());
}

TEST_F(RecordsTabStateTest, DeleteAsksAboutThePlaceAndDeletesOnlyOnYes)
{
    state->remove(QStringLiteral("r-1"));
    ConfirmationPrompt *prompt = state->deletePrompt();
    ASSERT_TRUE(prompt->isOpen());
    // The title names the place by its recorded name, not by today's stored name.
    EXPECT_EQ(prompt->title(), QStringLiteral("麺処 西新宿 の記録を削除しますか？"));
    EXPECT_EQ(prompt->message(), QStringLiteral("この記録を削除します。削除後は元に戻せません。"));
    prompt->answer(false);
    EXPECT_EQ(recordIds(), (QStringList{"r-1", "r-2"}));
    EXPECT_FALSE(messages.isShown());
    // Answering no writes nothing to the store.
    EXPECT_TRUE(data.store.log.isEmpty());

    // The prompt pointer taken above is answered again, so this relies on deletePrompt() returning
    // the same object for each remove.
    state->remove(QStringLiteral("r-1"));
    prompt->answer(true);
    // The delete finishes after the answer returns; qWaitFor spins the event loop until the
    // message appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.isShown(); }));
    EXPECT_EQ(messages.text(), QStringLiteral("記録を削除しました。"));
    EXPECT_EQ(recordIds(), (QStringList{"r-2"}));
    EXPECT_EQ(state->history()->rowCount(), 1);
}

TEST_F(RecordsTabStateTest, AFailedDeleteShowsWhy)
{
    // The store fails the next "records" write, and its error text is what the tab shows.
    data.store.failNextWrite(QStringLiteral("records"));
    state->remove(QStringLiteral("r-2"));
    state->deletePrompt()->answer(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages.isShown(); }));
    EXPECT_EQ(messages.text(), QStringLiteral("disk full while writing records"));
}

TEST_F(RecordsTabStateTest, BestTilesFollowTheRecordsNotTheSort)
{
    const QVariantList before = state->bestTiles();
    ASSERT_EQ(before.size(), 3);
    // Each place is visited once, and the tile names the ramen place by its recorded name.
    EXPECT_EQ(before.at(2).toMap().value(QStringLiteral("text")).toString(),
              QStringLiteral("Most visited: 麺処 西新宿"));
    QSignalSpy bestChanges(state.get(), &RecordsTabState::bestTilesChanged);
    // Re-sorting the history must neither emit bestTilesChanged nor alter the tiles.
    state->selectSort(int(RecordSort::difficulty));
    EXPECT_EQ(bestChanges.count(), 0);
    EXPECT_EQ(state->bestTiles(), before);

    // Deleting through the controller, not the tab, still brings the tiles to their empty texts.
    run(data.controller.deleteRecord(QStringLiteral("r-1")));
    run(data.controller.deleteRecord(QStringLiteral("r-2")));
    QStringList texts;
    for (const QVariant &tile : state->bestTiles())
        texts.append(tile.toMap().value(QStringLiteral("text")).toString());
    EXPECT_EQ(texts, (QStringList{"Longest route: まだ記録なし", "Highest difficulty: まだ記録なし",
                                  "Most visited: まだ記録なし"}));
}

} // namespace
} // namespace noonstride::test
