// Changes the store cannot take are refused before anything changes, so that no save can leave a value
// in memory that every later write of its list would fail on; and a reset reports its backup whatever
// fails after it.

#include "controller_harness.h"

#include <QFile>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace noonstride;
using namespace noonstride::test;

namespace {

// The expected straight-line distance from a point to its antipode; the check allows 0.2 m around
// it, so rounding in the distance formula may shift the result slightly, but the save must not
// fail.
constexpr double halfCircumference = 20015086.79602057;

Place sobaPlace()
{
    // A fixed lunch place. The refusal lambdas call this again instead of capturing it, because
    // those lambdas capture nothing.
    return place(QStringLiteral("yahoo-s1"), QStringLiteral("Skyline Soba"), 35.6914, 139.6941);
}

LunchRecordInput visit(const Place &visited, PreciseDateTime visitedAt = localTime(5, 12, 15))
{
    // Fills a save input with a 60-minute limit and dine-in. Passing a default-constructed
    // PreciseDateTime gives a visit time that, as the refused cases show, has no stored form.
    return {.place = visited, .visitedAt = visitedAt, .timeLimitMinutes = 60, .dineType = DineType::dineIn};
}

// A base at the exact opposite point of the place (8, 0): the haversine term rounds above 1 there.
BaseLocation antipodeBase()
{
    return BaseLocation(
        {.id = QStringLiteral("base-1"), .name = QStringLiteral("対蹠地"), .lat = -8.0, .lng = 180.0});
}

} // namespace

// Saves a record at the base's antipode, then a second one. The second save proves that the stored
// list, now holding the first record, can still be written again as a whole.
TEST(Refusal, APlaceAtTheBasesAntipodeIsStoredAndLaterSavesStillWork)
{
    ControllerHarness h;
    h.loadWith(antipodeBase());

    run(h.controller.saveRecord(visit(place(QStringLiteral("manual-1"), QStringLiteral("裏側"), 8.0, 0.0))));
    // Moves the harness clock on by one microsecond, so the second save does not happen at the
    // same instant as the first.
    h.nowMicros += 1;
    run(h.controller.saveRecord(visit(sobaPlace())));

    ASSERT_EQ(h.storedRecords().size(), 2);
    // The record saved first comes last, so the stored list puts the later save before it.
    const LunchChallengeRecord antipode = h.storedRecords().last();
    EXPECT_NEAR(antipode.straightLineDistanceMeters(), halfCircumference, 0.2);
    EXPECT_EQ(antipode.routeDistanceMeters(), antipode.straightLineDistanceMeters());
    // One stored place for each distinct place saved: the manual one and the soba place.
    EXPECT_EQ(h.storedPlaces().size(), 2);
}

// One operation the controller must refuse, and the exact text it must fail with. An empty message
// means only that some failure is required. The name also picks the stored state, because names
// containing "re-scor" load the unreadable record too.
struct RefusedCase
{
    const char *name;
    std::function<QCoro::Task<>(NoonstrideController &)> operation;
    QString message;
};

// A refused operation leaves the fields and the store as they were, sends no notification, and the next
// change is saved as usual.
TEST(Refusal, ARefusedChangeLeavesMemoryAndStoreAsTheyWere)
{
    const Place soba = sobaPlace();
    // Dropping "name" from the snapshot gives record r2 a place that the re-scoring cases are
    // expected to fail on, while r1 keeps an intact snapshot.
    Json unreadableSnapshot = soba.toJson();
    unreadableSnapshot.erase("name");
    const LunchChallengeRecord readable = storedRecord(QStringLiteral("r1"), QStringLiteral("base-1"), soba);
    LunchChallengeRecord::Fields unreadableFields =
        storedRecord(QStringLiteral("r2"), QStringLiteral("base-1"), soba).fields();
    unreadableFields.placeSnapshot = unreadableSnapshot;
    const LunchChallengeRecord unreadable(unreadableFields);
    // Declared constexpr so the captureless lambda below can use it without capturing it.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    const RefusedCase cases[] = {
        {"a record whose visit time has no stored form",
         [](NoonstrideController &c) { return c.saveRecord(visit(sobaPlace(), PreciseDateTime())); },
         QStringLiteral("The record cannot be saved: LunchChallengeRecord: \"visitedAt\" is not a valid "
                        "date-time and cannot be stored")},
        {"an edit whose visit time has no stored form",
         [](NoonstrideController &c) {
             LunchRecordInput edit = visit(sobaPlace(), PreciseDateTime());
             edit.recordId = QStringLiteral("r1");
             return c.saveRecord(edit);
         },
         QStringLiteral("The record cannot be saved: LunchChallengeRecord: \"visitedAt\" is not a valid "
                        "date-time and cannot be stored")},
        {"a base whose position is not a number",
         [](NoonstrideController &c) {
             return c.saveBaseLocation({.name = QStringLiteral("本社"), .lat = nan, .lng = 139.7});
         },
         QStringLiteral("The base location cannot be saved: BaseLocation: \"lat\" is not a finite number and "
                        "cannot be stored")},
        {"a base whose records cannot be re-scored",
         [](NoonstrideController &c) {
             // A valid base at a new position, which requires the stored records to be scored
             // again. With r2 loaded this fails, so no particular message is checked.
             return c.saveBaseLocation({.name = QStringLiteral("移転先"), .lat = 35.7, .lng = 139.7});
         },
         QString()},
        {"re-scoring records that cannot be re-scored",
         [](NoonstrideController &c) -> QCoro::Task<> { co_await c.recalculateScores(); }, QString()},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        // Only the two re-scoring cases load r2 beside r1; every other case loads r1 alone.
        const bool withUnreadable = QByteArray(c.name).contains("re-scor");
        const QList<LunchChallengeRecord> stored = withUnreadable
                                                       ? QList<LunchChallengeRecord>{readable, unreadable}
                                                       : QList<LunchChallengeRecord>{readable};
        h.loadWith(officeBase(), {soba}, stored);
        // The raw stored bytes by key, compared after the failure to show that nothing was
        // written.
        const QMap<QString, QByteArray> filesBefore = h.store.values;

        // failureOf runs the task to its end and gives the failure text, or no value if the task
        // succeeded.
        const std::optional<QString> failure = failureOf(c.operation(h.controller));

        ASSERT_TRUE(failure.has_value());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(*failure, c.message);
        }
        EXPECT_EQ(h.controller.baseLocation(), officeBase());
        EXPECT_EQ(h.controller.places(), QList<Place>({soba}));
        EXPECT_EQ(h.controller.records(), stored);
        // The store logs each write and each removal, so an empty log means the refused change
        // never reached the store.
        EXPECT_TRUE(h.store.log.isEmpty()) << h.store.log.join(", ").toStdString();
        EXPECT_EQ(h.store.values, filesBefore);
        EXPECT_EQ(h.notifications, 0);

        // Nothing is poisoned: the next record is saved as usual.
        h.nowMicros += 1;
        // A normal save right after the refusal must write places and then records. This shows the
        // refused operation left nothing half-applied.
        run(h.controller.saveRecord(
            visit(place(QStringLiteral("manual-2"), QStringLiteral("次の店"), 35.69, 139.69))));
        EXPECT_EQ(h.store.log, QStringList({"write places", "write records"}));
        EXPECT_EQ(h.storedRecords().size(), stored.size() + 1);
    }
}

// The removal of a key fails after the backup was written: the failure names the backup, and the
// screens' signal carries its path beside the message.
TEST(Refusal, AResetThatFailsAfterItsBackupStillReportsTheBackup)
{
    ControllerHarness h;
    // Records text that is not JSON makes the load fail, and it gives the reset raw content to
    // back up.
    h.store.values.insert("records", "not json");
    h.store.values.insert("places", PersistenceService::encodePlaces({sobaPlace()}));
    ASSERT_TRUE(failureOf(h.controller.load()).has_value());
    // Arms a failure for the next change to "places". In this reset it hits the removal of that
    // key, after "records" is already gone, as the log check shows.
    h.store.failNextWrite("places");
    // The exact backup file the reset is expected to create under the harness data directory.
    const QString backupPath = h.dataDir.filePath("data") + "/noonstride-backup-20260102T031000.123456Z.json";

    QList<std::pair<QString, QString>> reported;
    // Collects every emission of the signal, so the test can require exactly one emission with the
    // backup path and the error.
    QObject::connect(&h.controller, &NoonstrideController::storedDataReset,
                     [&reported](const QString &path, const QString &error) {
                         reported.append({path, error});
                     });
    // The signal is checked right after this call with no event loop run, so the reset must report
    // before the call returns.
    h.controller.startResetStoredData();

    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].first, backupPath);
    const QString error = reported[0].second;
    EXPECT_TRUE(error.contains("disk full while writing places")) << error.toStdString();
    EXPECT_TRUE(error.contains(backupPath)) << error.toStdString();
    // The backup comes before any removal, and the removals stop at the failing key.
    EXPECT_EQ(h.store.log, QStringList({"remove records", "failed remove places"}));
    QFile backup(backupPath);
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    const Json copied = Json::parse(backup.readAll().toStdString());
    // The backup keeps stored values as raw text under "values", so even content that is not JSON
    // is copied.
    EXPECT_EQ(copied["values"]["records"], "not json");

    // The armed failure fired only once, so a second reset goes through and outcomeOf reports no
    // failure.
    const Outcome<QString> direct = outcomeOf(h.controller.resetStoredData());
    ASSERT_TRUE(direct.failure == nullptr) << "a second reset with nothing failing";
}
