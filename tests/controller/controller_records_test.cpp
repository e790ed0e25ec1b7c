// Saving, editing, re-scoring and deleting records and the base location: the values computed, the
// lists left in the fields and in the store, the writes made (in order) and the notifications sent.

#include "controller_harness.h"
#include "rules/distance_calculator.h"
#include "rules/score_calculator.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace noonstride;
using namespace noonstride::test;

namespace {

// Store keys the controller writes under; the harness log records each call as "write <key>",
// "failed write <key>" or "remove <key>", and writeCount, failNextWrite and holdNext take the same
// keys.
const QString records = QStringLiteral("records");
const QString places = QStringLiteral("places");
const QString baseKey = QStringLiteral("base_location");

// Third floor, entrance on the first, no elevator.
Place curryPlace()
{
    // Place on 3 with the entrance on 1 and no elevator gives the two place floors climbed on foot
    // that every curry score below adds as 2 * 28.
    return place(QStringLiteral("yahoo-c1"), QStringLiteral("Stride Curry Express"), 35.6888, 139.6905,
                 {.providerPlaceId = QStringLiteral("gid-c1"),
                  .floorLabel = QStringLiteral("3F"),
                  .floorNumber = 3,
                  .entranceFloorNumber = 1,
                  .hasElevator = false});
}

// B1 with no entrance floor given; the scores below show it adds no place floors, because the
// pivot is its own floor.
Place pastaPlace()
{
    return place(
        QStringLiteral("yahoo-p1"), QStringLiteral("Noon Pasta Stand"), 35.69011, 139.6929,
        {.providerPlaceId = QStringLiteral("gid-p1"), .floorLabel = QStringLiteral("B1"), .floorNumber = -1});
}

// No floor fields at all, so soba records add 0 place floors in every score below.
Place sobaPlace()
{
    return place(QStringLiteral("yahoo-s1"), QStringLiteral("Skyline Soba"), 35.6914, 139.6941,
                 {.providerPlaceId = QStringLiteral("gid-s1")});
}

// Builds a dine-in input with a 60-minute limit; the route defaults to 400 m, and an empty
// recordId asks for a new record while a set one asks to edit that record.
LunchRecordInput visit(const Place &visited, std::optional<double> route = 400.0,
                       std::optional<QString> recordId = std::nullopt)
{
    return {.place = visited,
            .visitedAt = localTime(5, 12, 15),
            .timeLimitMinutes = 60,
            .dineType = DineType::dineIn,
            .menu = QStringLiteral("日替わり"),
            .routeDistanceMeters = route,
            .recordId = std::move(recordId)};
}

// A new record's id is the harness clock in microseconds as a decimal string, so the id of a
// record saved at the pinned clock plus offset can be predicted here.
QString newRecordId(qint64 offset = 0)
{
    return QString::number(pinnedNowMicros + offset);
}

} // namespace

TEST(SaveRecord, MeasuresScoresAndPutsTheNewRecordFirst)
{
    ControllerHarness h;
    const Place soba = sobaPlace();
    // The earlier record belongs to base-1, the id the office base keeps (see the base tests), so
    // it stays in the list under the new one.
    const LunchChallengeRecord earlier = storedRecord(QStringLiteral("100"), QStringLiteral("base-1"), soba);
    h.loadWith(officeBase(), {soba}, {earlier});
    // Copies taken before the save; they are checked at the end to show the save replaces the
    // fields rather than changing the lists already handed out.
    const QList<LunchChallengeRecord> recordsReadBefore = h.controller.records();
    const QList<Place> placesReadBefore = h.controller.places();

    const Place curry = curryPlace();
    run(h.controller.saveRecord({.place = curry,
                                 .visitedAt = localTime(3, 12, 30, 5),
                                 .timeLimitMinutes = 45,
                                 .dineType = DineType::dineIn,
                                 .menu = QStringLiteral("カツカレー"),
                                 .price = 980,
                                 .paymentMethod = QStringLiteral("現金"),
                                 .memo = QStringLiteral("混んでいた"),
                                 .routeDistanceMeters = 400.0}));

    // Two store writes but only one notification for the whole save.
    EXPECT_EQ(h.notifications, 1);
    // Places are written before records.
    EXPECT_EQ(h.store.log, QStringList({"write places", "write records"}));
    const QList<LunchChallengeRecord> saved = h.controller.records();
    // The new record is put before the older one and takes its id from the clock.
    ASSERT_EQ(idsOf(saved), QStringList({newRecordId(), "100"}));
    const LunchChallengeRecord &record = saved.first();
    EXPECT_EQ(record.baseLocationId(), "base-1");
    EXPECT_EQ(record.placeId(), "yahoo-c1");
    // The snapshot is the full place as it was stored, not just its id.
    EXPECT_EQ(record.placeSnapshot(), curry.toJson());
    EXPECT_EQ(record.visitedAt(), localTime(3, 12, 30, 5));
    EXPECT_EQ(record.timeLimitMinutes(), 45);
    EXPECT_EQ(record.menu(), "カツカレー");
    EXPECT_EQ(record.price(), 980);
    EXPECT_EQ(record.paymentMethod(), "現金");
    EXPECT_EQ(record.memo(), "混んでいた");
    // The straight-line distance is measured between the place and the current base.
    EXPECT_EQ(record.straightLineDistanceMeters(),
              calculateDistanceMeters(curry.lat(), curry.lng(), officeBase().lat(), officeBase().lng()));
    EXPECT_EQ(record.routeDistanceMeters(), 400.0);
    // 11 base floors by elevator, 2 place floors on foot, 400 m, eaten in: 110 + 400 + 56 + 120.
    EXPECT_EQ(record.baseVerticalFloors(), 11);
    EXPECT_EQ(record.placeVerticalFloors(), 2);
    // 110 + 400 + 56 + 120 = 686; dine-in adds 120 (takeout adds 35, see the edit test).
    EXPECT_EQ(record.difficultyScore(), 686.0);
    // Version 2 is the formula every re-score below brings records up to.
    EXPECT_EQ(record.scoreVersion(), 2);
    // A place not yet stored is put before the places already there.
    EXPECT_EQ(idsOf(h.controller.places()), QStringList({"yahoo-c1", "yahoo-s1"}));

    // The store holds exactly the lists in the fields; lists read before are unchanged.
    EXPECT_EQ(h.storedRecords(), h.controller.records());
    EXPECT_EQ(h.storedPlaces(), h.controller.places());
    EXPECT_EQ(idsOf(recordsReadBefore), QStringList({"100"}));
    EXPECT_EQ(idsOf(placesReadBefore), QStringList({"yahoo-s1"}));
}

// One place-matching scenario: the places loaded first, the places saved one record each, and the
// places and record place ids expected afterwards.
struct UpsertCase
{
    const char *name;
    QList<Place> storedPlaces;
    QList<Place> saved; // one record is saved for each, in order
    QStringList expectedPlaceIds;
    QStringList expectedPlaceNames;
    QStringList expectedRecordPlaceIds; // newest record first
};

TEST(SaveRecord, StoresThePlaceUnderTheIdentityItWasFirstStoredUnder)
{
    // Stored under yahoo-1 with provider identity gid-1; `refound` has a new id but the same
    // provider identity.
    const Place oldFind = place("yahoo-1", "Old Name", 35.6901, 139.6929, {.providerPlaceId = "gid-1"});
    const Place refound =
        place("yahoo-2", "New Name", 35.6902, 139.6930, {.providerPlaceId = "gid-1", .address = "西新宿1-1"});
    const Place other = place("yahoo-9", "Other", 35.6903, 139.6931, {.providerPlaceId = "gid-9"});
    const Place manual1 = place("manual-1767323400000001", "手入力の店", 35.6904, 139.6932,
                                {.provider = "manual", .providerPlaceId = "manual-1767323400000"});
    const Place manual2 = place("manual-1767323400000002", "手入力の店", 35.6904, 139.6932,
                                {.provider = "manual", .providerPlaceId = "manual-1767323400001"});
    // Same id as `other`, same provider identity as `oldFind`: the id wins.
    const Place sameIdAsOther =
        place("yahoo-9", "Other Renamed", 35.6903, 139.6931, {.providerPlaceId = "gid-1"});
    // Same provider identity as `oldFind` but a different provider, so it must not match it.
    const Place sameGidOtherProvider =
        place("mock-1", "Mock", 35.6905, 139.6933, {.provider = "mock", .providerPlaceId = "gid-1"});

    // Each case starts a fresh harness; stored places are the input, expected lists are in stored
    // order.
    const UpsertCase cases[] = {
        {"found again under a new id keeps the old id, takes the new fields",
         {other, oldFind},
         {refound},
         {"yahoo-9", "yahoo-1"},
         {"Other", "New Name"},
         {"yahoo-1"}},
        {"same id replaces the place where it is",
         {oldFind, other},
         {place("yahoo-9", "Other v2", 35.6903, 139.6931, {.providerPlaceId = "gid-9"})},
         {"yahoo-1", "yahoo-9"},
         {"Old Name", "Other v2"},
         {"yahoo-9"}},
        {"a match by id is looked for over the whole list first",
         {oldFind, other},
         {sameIdAsOther},
         {"yahoo-1", "yahoo-9"},
         {"Old Name", "Other Renamed"},
         {"yahoo-9"}},
        {"a place entered by hand twice is two places",
         {},
         {manual1, manual2},
         {manual2.id(), manual1.id()},
         {"手入力の店", "手入力の店"},
         {manual2.id(), manual1.id()}},
        {"the same provider identity at another provider is another place",
         {oldFind},
         {sameGidOtherProvider},
         {"mock-1", "yahoo-1"},
         {"Mock", "Old Name"},
         {"mock-1"}},
    };

    // SCOPED_TRACE puts the case name on every failing expectation inside the loop.
    for (const UpsertCase &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        h.loadWith(officeBase(), c.storedPlaces);
        for (const Place &saved : c.saved) {
            run(h.controller.saveRecord(visit(saved)));
            // Moving the clock one microsecond gives each saved record its own id, so the second
            // save in the manual case cannot collide with the first.
            ++h.nowMicros;
        }

        const QList<Place> stored = h.controller.places();
        EXPECT_EQ(idsOf(stored), c.expectedPlaceIds);
        QStringList names;
        for (const Place &p : stored)
            names.append(p.name());
        EXPECT_EQ(names, c.expectedPlaceNames);
        QStringList recordPlaceIds;
        for (const LunchChallengeRecord &r : h.controller.records()) {
            recordPlaceIds.append(r.placeId());
            // The snapshot is the place as stored, under the stored identity.
            EXPECT_EQ(Place::fromJson(r.placeSnapshot()).id(), r.placeId());
        }
        EXPECT_EQ(recordPlaceIds, c.expectedRecordPlaceIds);
        // Even when a stored place is replaced in place, each save writes places once, records
        // once and notifies once.
        EXPECT_EQ(h.storedPlaces(), stored);
        EXPECT_EQ(h.store.writeCount(places), c.saved.size());
        EXPECT_EQ(h.store.writeCount(records), c.saved.size());
        EXPECT_EQ(h.notifications, c.saved.size());
    }

    // The copy under the old identity carries every new field.
    ControllerHarness h;
    // A single stored place, so the whole stored entry can be compared field by field.
    h.loadWith(officeBase(), {oldFind});
    run(h.controller.saveRecord(visit(refound)));
    // copyWith keeps every field of `refound` and only swaps the id back to yahoo-1.
    EXPECT_EQ(h.controller.places().first(), refound.copyWith("yahoo-1"));
    EXPECT_EQ(h.controller.records().first().placeSnapshot(), refound.copyWith("yahoo-1").toJson());
}

TEST(SaveRecord, EditingKeepsPositionAndIdentityAndAVanishedEditIsDropped)
{
    ControllerHarness h;
    const Place soba = sobaPlace();
    const Place curry = curryPlace();
    // Three records of the soba place, so an edit of the middle one shows whether its position is
    // kept.
    h.loadWith(officeBase(), {soba},
               {storedRecord("r1", "base-1", soba), storedRecord("r2", "base-1", soba),
                storedRecord("r3", "base-1", soba)});

    // The edit changes the place, route, time, menu and dine type of r2.
    LunchRecordInput edit = visit(curry, 250.0, QStringLiteral("r2"));
    edit.visitedAt = localTime(9, 13, 5, 42);
    edit.menu = QStringLiteral("大盛り");
    edit.dineType = DineType::takeout;
    run(h.controller.saveRecord(edit));

    const QList<LunchChallengeRecord> edited = h.controller.records();
    // Editing keeps the record where it was and keeps its id.
    ASSERT_EQ(idsOf(edited), QStringList({"r1", "r2", "r3"}));
    EXPECT_EQ(edited[1].visitedAt(), localTime(9, 13, 5, 42));
    EXPECT_EQ(edited[1].menu(), "大盛り");
    EXPECT_EQ(edited[1].dineType(), DineType::takeout);
    EXPECT_EQ(edited[1].placeId(), "yahoo-c1");
    EXPECT_EQ(edited[1].routeDistanceMeters(), 250.0);
    // 110 + 250 + 56 + 35: takeout adds 35 instead of the 120 dine-in adds.
    EXPECT_EQ(edited[1].difficultyScore(), 11 * 10 + 250.0 + 2 * 28 + 35);
    // The other records are left exactly as loaded.
    EXPECT_EQ(edited[0], storedRecord("r1", "base-1", soba));
    EXPECT_EQ(h.storedRecords(), edited);
    EXPECT_EQ(h.notifications, 1);

    // The record was deleted meanwhile: the edit is dropped, the place is still stored, both are written.
    h.store.log.clear();
    h.notifications = 0;
    // An edit of an id that is not in the list.
    run(h.controller.saveRecord(visit(pastaPlace(), 100.0, QStringLiteral("gone"))));
    EXPECT_EQ(h.controller.records(), edited);
    // The pasta place is still added, first, even though no record refers to it.
    EXPECT_EQ(idsOf(h.controller.places()), QStringList({"yahoo-p1", "yahoo-c1", "yahoo-s1"}));
    // Both lists are written even though the records list did not change.
    EXPECT_EQ(h.store.log, QStringList({"write places", "write records"}));
    EXPECT_EQ(h.storedRecords(), edited);
    EXPECT_EQ(h.notifications, 1);
}

TEST(SaveRecord, RouteDistanceNoneIsTheStraightLineAndZeroIsKeptUntilReScoring)
{
    ControllerHarness h;
    h.loadWith(officeBase());
    const Place curry = curryPlace();
    const Place pasta = pastaPlace();
    const BaseLocation base = officeBase();

    // No route given: the straight line is stored as the route.
    run(h.controller.saveRecord(visit(curry, std::nullopt)));
    // A one-microsecond step makes the second record's id different; being newest, it ends up at
    // index 0.
    h.nowMicros += 1;
    run(h.controller.saveRecord(visit(pasta, 0.0)));

    const double curryStraight = calculateDistanceMeters(curry.lat(), curry.lng(), base.lat(), base.lng());
    const double pastaStraight = calculateDistanceMeters(pasta.lat(), pasta.lng(), base.lat(), base.lng());
    // Index 0 is the pasta save (the newer one), index 1 the curry save.
    const LunchChallengeRecord zeroRoute = h.controller.records()[0];
    const LunchChallengeRecord noRoute = h.controller.records()[1];
    EXPECT_EQ(noRoute.routeDistanceMeters(), curryStraight);
    // The stored route equals the straight line, so the score adds it in the route's place.
    EXPECT_EQ(noRoute.difficultyScore(), 11 * 10 + curryStraight + 2 * 28 + 120);
    // A route of 0 is stored as 0, not replaced at save time.
    EXPECT_EQ(zeroRoute.routeDistanceMeters(), 0.0);
    EXPECT_EQ(zeroRoute.straightLineDistanceMeters(), pastaStraight);
    // B1 with the entrance unknown: the pivot is the place's own floor, no floors travelled.
    EXPECT_EQ(zeroRoute.difficultyScore(), 11 * 10 + 0.0 + 0 + 120);

    h.notifications = 0;
    h.store.log.clear();
    // Only the pasta record changes on re-scoring: its 0 route becomes the straight line; the
    // count returned is the number of records that changed.
    EXPECT_EQ(run(h.controller.recalculateScores()), 1);
    EXPECT_EQ(h.controller.records()[0].routeDistanceMeters(), pastaStraight);
    EXPECT_EQ(h.controller.records()[0].difficultyScore(), 11 * 10 + pastaStraight + 0 + 120);
    // The curry record was already current, so re-scoring leaves it equal.
    EXPECT_EQ(h.controller.records()[1], noRoute);
    // Re-scoring writes only records, not places.
    EXPECT_EQ(h.store.log, QStringList({"write records"}));
    EXPECT_EQ(h.notifications, 1);
}

TEST(SaveRecord, RefusesBeforeAnythingChanges)
{
    // NaN and infinity are the non-finite values the refusals below must catch.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Place curry = curryPlace();
    struct Case
    {
        const char *name;
        bool withBase;
        LunchRecordInput input;
        QString expectedMessage;
    };
    // Each case has a loaded place and record, so any change before the refusal would show.
    const Case cases[] = {
        {"no base location", false, visit(curry), "Base location is not set."},
        {"latitude NaN", true, visit(place("x", "x", nan, 139.69)),
         "The place's latitude and longitude must be finite numbers."},
        {"longitude infinite", true, visit(place("x", "x", 35.68, -inf)),
         "The place's latitude and longitude must be finite numbers."},
        {"route NaN", true, visit(curry, nan), "The route distance must be a finite number."},
        {"route infinite", true, visit(curry, inf), "The route distance must be a finite number."},
        {"edit with route NaN", true, visit(curry, -nan, QStringLiteral("r1")),
         "The route distance must be a finite number."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        const Place soba = sobaPlace();
        const LunchChallengeRecord r1 = storedRecord("r1", "base-1", soba);
        // Only the first case loads no base.
        h.loadWith(c.withBase ? std::optional(officeBase()) : std::nullopt, {soba}, {r1});

        // The failure message is what the returned task fails with.
        EXPECT_EQ(failureOf(h.controller.saveRecord(c.input)), c.expectedMessage);
        // On refusal the fields are left as loaded, nothing is written and no notification is
        // sent.
        EXPECT_EQ(h.controller.places(), QList<Place>({soba}));
        EXPECT_EQ(h.controller.records(), QList<LunchChallengeRecord>({r1}));
        EXPECT_TRUE(h.store.log.isEmpty());
        EXPECT_EQ(h.notifications, 0);
    }
}

TEST(SaveBaseLocation, FirstBaseGetsTheTimeInMillisecondsAndChangesKeepIt)
{
    ControllerHarness h;
    // Starts with no base, so the save below creates one.
    h.loadWith(std::nullopt);

    run(h.controller.saveBaseLocation({.name = "本社",
                                       .lat = 35.68968,
                                       .lng = 139.69173,
                                       .floorLabel = "12F",
                                       .floorNumber = 12,
                                       .entryFloorLabel = "1F",
                                       .entryFloorNumber = 1,
                                       .hasElevator = true,
                                       .elevatorRideCount = 2,
                                       .memo = "北館"}));
    // The new id is the harness clock in whole milliseconds as a decimal string; the remaining
    // fields are those given.
    const BaseLocation expected({.id = "1767323400123",
                                 .name = "本社",
                                 .lat = 35.68968,
                                 .lng = 139.69173,
                                 .floorLabel = "12F",
                                 .floorNumber = 12,
                                 .entryFloorLabel = "1F",
                                 .entryFloorNumber = 1,
                                 .hasElevator = true,
                                 .elevatorRideCount = 2,
                                 .memo = "北館"});
    EXPECT_EQ(h.controller.baseLocation(), expected);
    EXPECT_EQ(h.storedBase(), expected);
    // With no records loaded, saving the base writes only the base key.
    EXPECT_EQ(h.store.log, QStringList({"write base_location"}));
    EXPECT_EQ(h.notifications, 1);

    // Five seconds later: a change to an existing base must not take a new id from the clock.
    h.nowMicros += 5'000'000;
    // A change with only name and coordinates given; the id is still the first one.
    run(h.controller.saveBaseLocation({.name = "新本社", .lat = 35.0, .lng = 139.0}));
    EXPECT_EQ(h.controller.baseLocation()->id(), "1767323400123");
    EXPECT_EQ(h.controller.baseLocation()->name(), "新本社");
    // Each save of the base is one write and one notification.
    EXPECT_EQ(h.store.log, QStringList({"write base_location", "write base_location"}));
    EXPECT_EQ(h.notifications, 2);
}

TEST(SaveBaseLocation, ChangingTheFloorReScoresEveryRecordOfThatBaseInOneWrite)
{
    ControllerHarness h;
    const Place curry = curryPlace();
    const Place soba = sobaPlace();
    // r1 is stale: version 1 with a made-up score, route 400.
    const LunchChallengeRecord old1 = storedRecord(
        "r1", "base-1", curry, {.routeDistanceMeters = 400.0, .difficultyScore = 1.0, .scoreVersion = 1});
    // r2 belongs to another base and must be left alone.
    const LunchChallengeRecord otherBase = storedRecord(
        "r2", "base-0", soba, {.routeDistanceMeters = 300.0, .difficultyScore = 2.0, .scoreVersion = 1});
    // r3 is already version 2 but has a 0 route, which the re-score replaces.
    const LunchChallengeRecord old3 = storedRecord(
        "r3", "base-1", soba, {.routeDistanceMeters = 0.0, .difficultyScore = 3.0, .scoreVersion = 2});
    h.loadWith(officeBase(), {curry, soba}, {old1, otherBase, old3});

    // Now on the 3rd floor without an elevator.
    run(h.controller.saveBaseLocation({.name = "本社",
                                       .lat = 35.68968,
                                       .lng = 139.69173,
                                       .floorLabel = "3F",
                                       .floorNumber = 3,
                                       .entryFloorLabel = "1F",
                                       .entryFloorNumber = 1,
                                       .hasElevator = false}));

    const BaseLocation base = *h.controller.baseLocation();
    // The base keeps its id, so its records still belong to it.
    EXPECT_EQ(base.id(), "base-1");
    const QList<LunchChallengeRecord> rescored = h.controller.records();
    ASSERT_EQ(idsOf(rescored), QStringList({"r1", "r2", "r3"}));
    // From 3F down to the 1F entrance on foot: 2 floors at 28 each.
    EXPECT_EQ(rescored[0].baseVerticalFloors(), 2);
    // 56 + 400 + 56 + 120 for the curry record, now at version 2.
    EXPECT_EQ(rescored[0].difficultyScore(), 2 * 28 + 400.0 + 2 * 28 + 120);
    EXPECT_EQ(rescored[0].scoreVersion(), 2);
    // Records of another base are not re-scored when this base changes, unlike recalculateScores.
    EXPECT_EQ(rescored[1], otherBase);
    const double sobaStraight = calculateDistanceMeters(soba.lat(), soba.lng(), base.lat(), base.lng());
    // Re-scoring turns the 0 route into the straight line from the new base.
    EXPECT_EQ(rescored[2].routeDistanceMeters(), sobaStraight);
    EXPECT_EQ(rescored[2].difficultyScore(), 2 * 28 + sobaStraight + 0 + 120);
    // One write for the base and one for all re-scored records, and a single notification.
    EXPECT_EQ(h.store.log, QStringList({"write base_location", "write records"}));
    EXPECT_EQ(h.storedRecords(), rescored);
    EXPECT_EQ(h.notifications, 1);
}

TEST(DeleteBaseLocation, DeletesItsRecordsAndEveryUnusedPlace)
{
    struct Case
    {
        const char *name;
        int baseRecords; // records of the base to delete, besides one record of another base
        bool withUnusedPlaces;
        QStringList expectedLog;
    };
    const Case cases[] = {
        {"three records of the base", 3, true, {"write records", "write places", "remove base_location"}},
        {"no record of the base", 0, true, {"write places", "remove base_location"}},
        // The places are written even when none was dropped.
        {"no record of the base and no unused place", 0, false, {"write places", "remove base_location"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        const Place curry = curryPlace();
        const Place soba = sobaPlace();
        const Place pasta = pastaPlace(); // referred to by no record
        QList<LunchChallengeRecord> stored = {storedRecord("kept", "base-0", soba)};
        for (int i = 0; i < c.baseRecords; ++i)
            stored.append(storedRecord(QStringLiteral("own-%1").arg(i), "base-1", i == 0 ? soba : curry));
        h.loadWith(officeBase(),
                   c.withUnusedPlaces ? QList<Place>({pasta, curry, soba}) : QList<Place>({soba}), stored);
        // These two searches fill the search results and base candidates, so the deletion can be
        // seen clearing both.
        auto lunch = h.controller.searchPlaces("カレー", true);
        h.search.finish(0, {curry});
        run(std::move(lunch));
        auto bases = h.controller.searchBaseLocations("本社");
        h.search.finish(1, {pasta});
        run(std::move(bases));
        // Notifications from the searches are dropped so only the deletion is counted.
        h.notifications = 0;

        // The result is the number of the base's records removed.
        EXPECT_EQ(run(h.controller.deleteBaseLocation()), c.baseRecords);
        EXPECT_EQ(idsOf(h.controller.records()), QStringList({"kept"}));
        // Every place no record refers to is dropped, not only those of the deleted base: with 0
        // base records, curry and pasta still go.
        EXPECT_EQ(idsOf(h.controller.places()), QStringList({"yahoo-s1"}));
        EXPECT_FALSE(h.controller.hasBaseLocation());
        EXPECT_TRUE(h.controller.searchResults().isEmpty());
        EXPECT_TRUE(h.controller.baseCandidates().isEmpty());
        // Records are written only when some were removed; places are always written; the base key
        // is removed last.
        EXPECT_EQ(h.store.log, c.expectedLog);
        EXPECT_FALSE(h.storedBase().has_value());
        // The base key is removed from the store rather than written empty.
        EXPECT_FALSE(h.store.values.contains(baseKey));
        EXPECT_EQ(h.storedPlaces(), h.controller.places());
        EXPECT_EQ(h.notifications, 1);

        // Without a base there is nothing to do.
        h.store.log.clear();
        // A second delete with no base returns 0, writes nothing and leaves the notification count
        // at 1.
        EXPECT_EQ(run(h.controller.deleteBaseLocation()), 0);
        EXPECT_TRUE(h.store.log.isEmpty());
        EXPECT_EQ(h.notifications, 1);

        // A new base made afterwards gets a new identity.
        h.nowMicros += 1000;
        run(h.controller.saveBaseLocation({.name = "新拠点", .lat = 35.0, .lng = 139.0}));
        EXPECT_EQ(h.controller.baseLocation()->id(), "1767323400124");
    }
}

TEST(DeleteRecords, WritePlacesOnlyWhenAPlaceLostItsLastRecord)
{
    const Place curry = curryPlace();
    const Place soba = sobaPlace();
    const Place udon = place("yahoo-u1", "Udon", 35.6899, 139.6920);
    const Place pasta = pastaPlace(); // visited, but not in the places list
    // Curry has two records, soba one per base, udon one, pasta one and no entry in the places
    // list.
    const QList<LunchChallengeRecord> stored = {
        storedRecord("c1", "base-1", curry), storedRecord("s1", "base-1", soba),
        storedRecord("c2", "base-1", curry), storedRecord("u1", "base-1", udon),
        storedRecord("s0", "base-0", soba),  storedRecord("p1", "base-0", pasta)};
    const QStringList allRecords = {"c1", "s1", "c2", "u1", "s0", "p1"};
    const QStringList allPlaces = {"yahoo-c1", "yahoo-s1", "yahoo-u1"};

    struct Case
    {
        const char *name;
        std::function<QCoro::Task<int>(NoonstrideController &)> operation;
        int expectedResult;
        QStringList expectedRecordIds;
        QStringList expectedPlaceIds;
        QStringList expectedLog;
        int expectedNotifications;
    };
    // deleteRecord returns no count, so the wrapper returns 0 to fit the same case type.
    const auto deleteRecord = [](QString id) {
        return [id](NoonstrideController &c) -> QCoro::Task<int> {
            co_await c.deleteRecord(id);
            co_return 0;
        };
    };
    // deleteRecordsForPlace returns how many records it removed, and only those of the given base.
    const auto deleteForPlace = [](QString placeId, QString baseId) {
        return
            [placeId, baseId](NoonstrideController &c) { return c.deleteRecordsForPlace(placeId, baseId); };
    };
    // Places are written only when the last record of a listed place goes; a delete that removes
    // nothing writes nothing and does not notify.
    const Case cases[] = {
        {"the last record of a place",
         deleteRecord("u1"),
         0,
         {"c1", "s1", "c2", "s0", "p1"},
         {"yahoo-c1", "yahoo-s1"},
         {"write records", "write places"},
         1},
        {"one of two records of a place",
         deleteRecord("c2"),
         0,
         {"c1", "s1", "u1", "s0", "p1"},
         allPlaces,
         {"write records"},
         1},
        {"the last record of a place not in the list",
         deleteRecord("p1"),
         0,
         {"c1", "s1", "c2", "u1", "s0"},
         allPlaces,
         {"write records"},
         1},
        {"an unknown record", deleteRecord("nope"), 0, allRecords, allPlaces, {}, 0},
        {"all records of a place",
         deleteForPlace("yahoo-c1", "base-1"),
         2,
         {"s1", "u1", "s0", "p1"},
         {"yahoo-s1", "yahoo-u1"},
         {"write records", "write places"},
         1},
        {"a place at a base where it has no record",
         deleteForPlace("yahoo-c1", "base-0"),
         0,
         allRecords,
         allPlaces,
         {},
         0},
        {"a place that keeps a record from another base",
         deleteForPlace("yahoo-s1", "base-1"),
         1,
         {"c1", "c2", "u1", "s0", "p1"},
         allPlaces,
         {"write records"},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        h.loadWith(officeBase(), {curry, soba, udon}, stored);

        // Each case loads the same lists into a fresh harness.
        EXPECT_EQ(run(c.operation(h.controller)), c.expectedResult);
        EXPECT_EQ(idsOf(h.controller.records()), c.expectedRecordIds);
        EXPECT_EQ(idsOf(h.controller.places()), c.expectedPlaceIds);
        EXPECT_EQ(h.store.log, c.expectedLog);
        EXPECT_EQ(h.notifications, c.expectedNotifications);
        // The store must hold the same lists as the fields after each case.
        EXPECT_EQ(idsOf(h.storedRecords()), c.expectedRecordIds);
        EXPECT_EQ(idsOf(h.storedPlaces()), c.expectedPlaceIds);
    }
}

TEST(RecalculateScores, ReScoresEveryRecordAgainstTheCurrentBaseAndCountsTheChanged)
{
    const Place curry = curryPlace();
    const Place soba = sobaPlace();
    const BaseLocation base = officeBase();
    // Scored by the same routine the controller uses, so it is already current and must not count
    // as changed.
    const LunchChallengeRecord current = NoonstrideController::recalculateRecord(
        storedRecord("current", "base-1", curry, {.routeDistanceMeters = 400.0}), base);
    // Same values, older formula: counts as changed through its version alone.
    LunchChallengeRecord::Fields oldVersion = current.fields();
    oldVersion.id = "old-version";
    oldVersion.scoreVersion = 1;
    // Measured from another base: re-scored against the current one all the same.
    const LunchChallengeRecord otherBase =
        storedRecord("other-base", "base-0", soba, {.routeDistanceMeters = 300.0, .difficultyScore = 1.0});

    ControllerHarness h;
    // Three records: one current, one only out of version, one from another base.
    h.loadWith(base, {curry, soba}, {current, LunchChallengeRecord(oldVersion), otherBase});
    const QList<LunchChallengeRecord> before = h.controller.records();

    // The old-version record and the other-base record change, so the count is 2.
    EXPECT_EQ(run(h.controller.recalculateScores()), 2);
    const QList<LunchChallengeRecord> after = h.controller.records();
    // The current record is left equal.
    EXPECT_EQ(after[0], current);
    EXPECT_EQ(after[1].scoreVersion(), 2);
    EXPECT_EQ(after[2], NoonstrideController::recalculateRecord(otherBase, base));
    // Re-scoring against the current base keeps the record's own base id.
    EXPECT_EQ(after[2].baseLocationId(), "base-0");
    // Soba has no floors, so 110 + 300 + 0 + 120.
    EXPECT_EQ(after[2].difficultyScore(), 11 * 10 + 300.0 + 0 + 120);
    // The list read before re-scoring still shows version 1.
    EXPECT_EQ(before[1].scoreVersion(), 1);
    EXPECT_EQ(h.store.log, QStringList({"write records"}));
    EXPECT_EQ(h.storedRecords(), after);
    EXPECT_EQ(h.notifications, 1);

    // Nothing changed: still written and notified, count 0.
    EXPECT_EQ(run(h.controller.recalculateScores()), 0);
    // The second re-score writes and notifies although nothing changed.
    EXPECT_EQ(h.store.log, QStringList({"write records", "write records"}));
    EXPECT_EQ(h.notifications, 2);

    // Nothing to do without a base or without records.
    ControllerHarness noBase;
    noBase.loadWith(std::nullopt, {curry}, {current});
    EXPECT_EQ(run(noBase.controller.recalculateScores()), 0);
    ControllerHarness noRecords;
    noRecords.loadWith(base);
    EXPECT_EQ(run(noRecords.controller.recalculateScores()), 0);
    // With no base or no records, re-scoring returns 0, writes nothing and sends no notification.
    EXPECT_TRUE(noBase.store.log.isEmpty() && noRecords.store.log.isEmpty());
    EXPECT_EQ(noBase.notifications + noRecords.notifications, 0);
}

TEST(StoreWriteFailure, KeepsTheChangeInMemorySkipsLaterWritesAndDoesNotNotify)
{
    const Place curry = curryPlace();
    const Place soba = sobaPlace();
    // c1 is at version 1 so re-scoring changes it; s1 belongs to base-0.
    const QList<LunchChallengeRecord> stored = {storedRecord("c1", "base-1", curry, {.scoreVersion = 1}),
                                                storedRecord("s1", "base-0", soba)};
    using Check = std::function<void(const NoonstrideController &)>;
    struct Case
    {
        const char *name;
        QString failingKey;
        std::function<QCoro::Task<>(NoonstrideController &)> operation;
        QStringList expectedLog;
        Check inMemory;
    };
    // The operations are wrapped to one task type so a case can hold any of them.
    const auto saveRecord = [](NoonstrideController &c) { return c.saveRecord(visit(pastaPlace())); };
    const auto saveBase = [](NoonstrideController &c) {
        return c.saveBaseLocation(
            {.name = "移転先", .lat = 35.7, .lng = 139.7, .floorNumber = 2, .entryFloorNumber = 1});
    };
    const auto deleteBase = [](NoonstrideController &c) -> QCoro::Task<> { co_await c.deleteBaseLocation(); };
    const auto deleteRecord = [](NoonstrideController &c) { return c.deleteRecord("c1"); };
    const auto deleteForPlace = [](NoonstrideController &c) -> QCoro::Task<> {
        co_await c.deleteRecordsForPlace("yahoo-c1", "base-1");
    };
    const auto recalculate = [](NoonstrideController &c) -> QCoro::Task<> { co_await c.recalculateScores(); };

    // A failed save leaves the new record and place in the fields.
    const Check newRecordFirst = [](const NoonstrideController &c) {
        EXPECT_EQ(idsOf(c.records()), QStringList({newRecordId(), "c1", "s1"}));
        EXPECT_EQ(idsOf(c.places()), QStringList({"yahoo-p1", "yahoo-c1", "yahoo-s1"}));
    };
    // When the base write fails the base in memory is unchanged and no record is re-scored.
    const Check baseUnchanged = [](const NoonstrideController &c) {
        EXPECT_EQ(c.baseLocation(), officeBase());
        EXPECT_EQ(c.records()[0].scoreVersion(), 1);
    };
    // When only the records write fails the move and re-score stay in memory; floor 2 above
    // entrance 1 gives 1 base floor.
    const Check baseMovedAndReScored = [](const NoonstrideController &c) {
        EXPECT_EQ(c.baseLocation()->name(), "移転先");
        EXPECT_EQ(c.records()[0].scoreVersion(), 2);
        EXPECT_EQ(c.records()[0].baseVerticalFloors(), 1);
    };
    // Records and places are pruned but the base is still set.
    const Check baseRecordAndPlaceGone = [](const NoonstrideController &c) {
        EXPECT_EQ(idsOf(c.records()), QStringList({"s1"}));
        EXPECT_EQ(idsOf(c.places()), QStringList({"yahoo-s1"}));
        EXPECT_TRUE(c.hasBaseLocation());
    };
    const Check recordGonePlaceKept = [](const NoonstrideController &c) {
        EXPECT_EQ(idsOf(c.records()), QStringList({"s1"}));
        EXPECT_EQ(idsOf(c.places()), QStringList({"yahoo-c1", "yahoo-s1"}));
    };
    const Check recordAndPlaceGone = [](const NoonstrideController &c) {
        EXPECT_EQ(idsOf(c.records()), QStringList({"s1"}));
        EXPECT_EQ(idsOf(c.places()), QStringList({"yahoo-s1"}));
    };
    const Check reScored = [](const NoonstrideController &c) { EXPECT_EQ(c.records()[0].scoreVersion(), 2); };

    // Each case fails one key; the log shows that no write after the failed one is tried.
    const Case cases[] = {
        {"saveRecord, places", places, saveRecord, {"failed write places"}, newRecordFirst},
        {"saveRecord, records",
         records,
         saveRecord,
         {"write places", "failed write records"},
         newRecordFirst},
        {"saveBaseLocation, base", baseKey, saveBase, {"failed write base_location"}, baseUnchanged},
        {"saveBaseLocation, records",
         records,
         saveBase,
         {"write base_location", "failed write records"},
         baseMovedAndReScored},
        {"deleteBaseLocation, records",
         records,
         deleteBase,
         {"failed write records"},
         [](const NoonstrideController &c) {
             // The base's record is gone but places are not yet pruned, since the places write was
             // never reached.
             EXPECT_EQ(idsOf(c.records()), QStringList({"s1"}));
             EXPECT_EQ(idsOf(c.places()), QStringList({"yahoo-c1", "yahoo-s1"}));
             EXPECT_TRUE(c.hasBaseLocation());
         }},
        {"deleteBaseLocation, places",
         places,
         deleteBase,
         {"write records", "failed write places"},
         baseRecordAndPlaceGone},
        {"deleteBaseLocation, removal",
         baseKey,
         deleteBase,
         {"write records", "write places", "failed remove base_location"},
         baseRecordAndPlaceGone},
        {"deleteRecord, records", records, deleteRecord, {"failed write records"}, recordGonePlaceKept},
        {"deleteRecord, places",
         places,
         deleteRecord,
         {"write records", "failed write places"},
         recordAndPlaceGone},
        {"deleteRecordsForPlace, records",
         records,
         deleteForPlace,
         {"failed write records"},
         recordGonePlaceKept},
        {"deleteRecordsForPlace, places",
         places,
         deleteForPlace,
         {"write records", "failed write places"},
         recordAndPlaceGone},
        {"recalculateScores, records", records, recalculate, {"failed write records"}, reScored},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        h.loadWith(officeBase(), {curry, soba}, stored);
        // A copy of the store values taken before the operation, to check that the failed key
        // keeps its old value.
        const auto storedBefore = h.store.values;
        // Only the next write to this key fails.
        h.store.failNextWrite(c.failingKey);

        const std::optional<QString> failure = failureOf(c.operation(h.controller));
        ASSERT_TRUE(failure.has_value());
        // The store's failure message is passed through in the task's failure.
        EXPECT_TRUE(failure->contains("disk full")) << failure->toStdString();
        EXPECT_EQ(h.store.log, c.expectedLog);
        // No notification is sent when any write fails.
        EXPECT_EQ(h.notifications, 0);
        EXPECT_EQ(h.store.values.value(c.failingKey), storedBefore.value(c.failingKey));
        // Each case checks what the fields hold after the failure.
        c.inMemory(h.controller);
    }
}

TEST(Interleaving, AnOperationStartedDuringAStoreWaitSeesTheChangesAndLaterWritesTakeTheCurrentList)
{
    ControllerHarness h;
    const Place curry = curryPlace();
    const Place soba = sobaPlace();
    // s1 is at version 1, so a re-score will change it.
    h.loadWith(officeBase(), {soba}, {storedRecord("s1", "base-1", soba, {.scoreVersion = 1})});

    // The save waits for its places write; its record is already in the list.
    const std::shared_ptr<Gate> placesWrite = h.store.holdNext(places);
    QCoro::Task<> save = h.controller.saveRecord(visit(curry));
    // The save is now suspended on that write; it has already put its record in the list.
    ASSERT_TRUE(placesWrite->hasWaiters());
    EXPECT_EQ(idsOf(h.controller.records()), QStringList({newRecordId(), "s1"}));

    // Re-scoring meanwhile sees the new record, and writes and notifies on its own.
    EXPECT_EQ(run(h.controller.recalculateScores()), 1);
    const QList<LunchChallengeRecord> rescored = h.controller.records();
    EXPECT_EQ(idsOf(rescored), QStringList({newRecordId(), "s1"}));
    // The held places write is not in the log yet; only the re-score's records write is.
    EXPECT_EQ(h.store.log, QStringList({"write records"}));
    EXPECT_EQ(h.notifications, 1);

    // The save then writes the records list current at that moment: the re-scored one.
    placesWrite->open();
    run(std::move(save));
    // The save's records write comes after the re-score's and writes the list as it is then.
    EXPECT_EQ(h.store.log, QStringList({"write records", "write places", "write records"}));
    EXPECT_EQ(h.notifications, 2);
    // The store ends with the re-scored list, not the list the save built before waiting.
    EXPECT_EQ(h.storedRecords(), rescored);
    EXPECT_EQ(h.storedPlaces(), h.controller.places());
    EXPECT_EQ(idsOf(h.controller.places()), QStringList({"yahoo-c1", "yahoo-s1"}));
}
