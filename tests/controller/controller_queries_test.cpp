// The read-only views of the records: sorted lists, best records, most visited place, outdated count,
// and the sort order with its notification.

#include "controller/first_or_null.h"
#include "controller_harness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace noonstride;
using namespace noonstride::test;

namespace {

// All places share one position; only the id and the name differ.
Place placeNamed(const QString &id, const QString &name)
{
    return place(id, name, 35.69, 139.69);
}

// Builds a record stored under "base-1" with the given visit time, route distance and difficulty
// score, at place "p" by default.
LunchChallengeRecord visitAt(const QString &id, PreciseDateTime visitedAt, double route, double score,
                             const Place &visited = placeNamed("p", "P"))
{
    return storedRecord(id, "base-1", visited,
                        {.visitedAt = visitedAt, .routeDistanceMeters = route, .difficultyScore = score});
}

} // namespace

TEST(RecordViews, SortOrdersKeepListOrderOnTies)
{
    // In list order: a, b, c, d, e.
    const QList<LunchChallengeRecord> stored = {
        visitAt("a", localTime(3, 12), 300.0, 500.0),
        visitAt("b", localTime(5, 12), 800.0, 500.0),
        visitAt("c", localTime(3, 12), 300.0, 900.5),
        // One microsecond later than b.
        visitAt("d", localTime(5, 12, 0, 1), 120.25, 120.0),
        visitAt("e", localTime(1, 9), 800.0, 900.5),
    };
    struct Case
    {
        RecordSort sort;
        QStringList expectedIds;
    };
    // Traced: distance sorts descending with 800 (b, e), then 300 (a, c), then 120.25 (d).
    // Difficulty gives 900.5 (c, e), 500 (a, b), 120 (d). Latest puts d one microsecond ahead of
    // b, and a stays before c at the same time.
    const Case cases[] = {
        {RecordSort::latest, {"d", "b", "a", "c", "e"}},
        {RecordSort::distance, {"b", "e", "a", "c", "d"}},
        {RecordSort::difficulty, {"c", "e", "a", "b", "d"}},
    };

    ControllerHarness h;
    h.loadWith(officeBase(), {placeNamed("p", "P")}, stored);
    for (const Case &c : cases) {
        // The enum is cast to int so the trace prints a readable value.
        SCOPED_TRACE(int(c.sort));
        EXPECT_EQ(idsOf(h.controller.sortedRecordsFor(c.sort)), c.expectedIds);
        // Neither the order field nor the record list changes, and nobody is told.
        EXPECT_EQ(h.controller.sort(), RecordSort::latest);
        EXPECT_EQ(h.controller.records(), stored);
        EXPECT_EQ(h.notifications, 0);

        // updateSort makes sortedRecords follow the same order as sortedRecordsFor. Going back to
        // latest and zeroing the counter makes each case start from the same state.
        h.controller.updateSort(c.sort);
        EXPECT_EQ(h.controller.sort(), c.sort);
        EXPECT_EQ(idsOf(h.controller.sortedRecords()), c.expectedIds);
        h.controller.updateSort(RecordSort::latest);
        h.notifications = 0;
    }

    // The best records head those orders: ties go to the earlier record in the list.
    EXPECT_EQ(h.controller.bestDistanceRecord()->id(), "b");
    EXPECT_EQ(h.controller.bestDifficultyRecord()->id(), "c");
}

TEST(RecordViews, LatestFirstComparesInstantsOfLocalAndUtcTimesAcrossZoneTransitions)
{
    // A zone with daylight saving time: 2026-03-29 02:00 is skipped, 2026-10-25 02:00-03:00 happens twice.
    const QByteArray previousZone = qgetenv("TZ");
    // TZ is switched so local times resolve through a zone with daylight saving time. The previous
    // value is restored at the end.
    qputenv("TZ", "Europe/Berlin");
    const auto local = [](int month, int day, int hour, int minute) {
        return PreciseDateTime::fromDateTime(QDate(2026, month, day), hour, minute, 0, 0);
    };
    const auto utc = [](int month, int day, int hour, int minute) {
        return PreciseDateTime::fromDateTime(QDate(2026, month, day), hour, minute, 0, 0,
                                             PreciseDateTime::Zone::utc);
    };
    // Local and UTC times are mixed, including skipped and repeated local hours. Index 13
    // duplicates index 0 to create an exact tie.
    const QList<PreciseDateTime> times = {
        local(1, 2, 12, 0),  utc(1, 2, 11, 30),  utc(1, 2, 10, 59),   local(3, 29, 1, 30),
        local(3, 29, 3, 30), utc(3, 29, 1, 15),  local(3, 29, 2, 30), local(10, 25, 2, 30),
        utc(10, 25, 0, 45),  utc(10, 25, 1, 15), local(10, 25, 3, 0), local(7, 1, 12, 0),
        utc(7, 1, 10, 0),    local(1, 2, 12, 0),
    };
    QList<LunchChallengeRecord> stored;
    for (qsizetype i = 0; i < times.size(); ++i)
        stored.append(visitAt(QString::number(i), times[i], 0.0, 0.0));
    // The same order taken time by time through the system time zone.
    QList<LunchChallengeRecord> expected = stored;
    // The expected order is computed independently: a stable descending sort on the microsecond
    // instant, where equal instants keep list order.
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
        return a.visitedAt().microsSinceEpoch() > b.visitedAt().microsSinceEpoch();
    });

    ControllerHarness h;
    h.loadWith(officeBase(), {placeNamed("p", "P")}, stored);
    const QStringList sorted = idsOf(h.controller.sortedRecordsFor(RecordSort::latest));
    EXPECT_EQ(sorted, idsOf(expected));
    // 12:00 in Berlin in winter is 11:00 UTC: between the two UTC times of that day; ties keep list order.
    EXPECT_LT(sorted.indexOf("1"), sorted.indexOf("0"));
    EXPECT_LT(sorted.indexOf("0"), sorted.indexOf("13"));
    EXPECT_LT(sorted.indexOf("13"), sorted.indexOf("2"));

    // EXPECT macros never return early, so this restore runs even when a check above fails.
    if (previousZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previousZone);
}

TEST(RecordViews, UpdateSortNotifiesEveryTime)
{
    ControllerHarness h;
    h.loadWith(officeBase());
    h.controller.updateSort(RecordSort::difficulty);
    h.controller.updateSort(RecordSort::difficulty);
    // Setting the same sort twice still notifies twice, and the empty store log shows the sort
    // order is not persisted.
    EXPECT_EQ(h.notifications, 2);
    EXPECT_EQ(h.controller.property("sort").value<RecordSort>(), RecordSort::difficulty);
    EXPECT_TRUE(h.store.log.isEmpty());
}

TEST(RecordViews, EmptyListsGiveNone)
{
    ControllerHarness h;
    h.loadWith(officeBase());
    EXPECT_TRUE(h.controller.sortedRecords().isEmpty());
    EXPECT_FALSE(h.controller.bestDistanceRecord().has_value());
    EXPECT_FALSE(h.controller.bestDifficultyRecord().has_value());
    EXPECT_FALSE(h.controller.mostVisitedPlace().has_value());
    EXPECT_EQ(h.controller.outdatedScoreCount(), 0);
}

TEST(RecordViews, MostVisitedPlaceCountsByIdentityAndPrefersTheFirstSeen)
{
    const Place a = placeNamed("A", "Place A");
    const Place b = placeNamed("B", "Place B");
    // A later snapshot of A under another name: the first record's name is the one shown.
    const Place aRenamed = placeNamed("A", "Place A renamed");
    struct Case
    {
        const char *name;
        QList<Place> visits; // in list order
        PlaceVisits expected;
    };
    // Ties go to the identity seen first in list order. The name comes from that identity's first
    // record, even when later snapshots carry another name.
    const Case cases[] = {
        {"A B B A: a tie goes to the identity seen first", {a, b, b, a}, {2, "Place A"}},
        {"A B B: the highest count wins", {a, b, b}, {2, "Place B"}},
        {"B A A A: counted by identity, named by the first record",
         {b, a, aRenamed, aRenamed},
         {3, "Place A"}},
        {"a single record", {b}, {1, "Place B"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<LunchChallengeRecord> stored;
        for (qsizetype i = 0; i < c.visits.size(); ++i)
            stored.append(storedRecord(QString::number(i), "base-1", c.visits[i]));
        ControllerHarness h;
        h.loadWith(officeBase(), {a, b}, stored);
        EXPECT_EQ(h.controller.mostVisitedPlace(), c.expected);
    }
}

TEST(RecordViews, OutdatedScoreCountCountsEveryVersionButTheCurrent)
{
    QList<LunchChallengeRecord> stored;
    const Place p = placeNamed("p", "P");
    for (qint64 version : {1, 2, 3, -1, 2, 1000})
        stored.append(storedRecord(QString::number(version), "base-1", p, {.scoreVersion = version}));
    ControllerHarness h;
    h.loadWith(officeBase(), {p}, stored);
    // Four of the six records are outdated, so exactly two match the current version, and only 2
    // occurs twice. Values below it, above it and negative all count as outdated.
    EXPECT_EQ(h.controller.outdatedScoreCount(), 4);
    EXPECT_EQ(h.controller.property("outdatedScoreCount").toInt(), 4);
}

TEST(FirstOrNull, GivesTheFirstElementOrNone)
{
    // Works alike for QList, std::vector and QStringList. An empty container gives nullopt instead
    // of touching an element.
    EXPECT_EQ(firstOrNull(QList<int>()), std::nullopt);
    EXPECT_EQ(firstOrNull(QList<int>({7, 8})), 7);
    EXPECT_EQ(firstOrNull(std::vector<QString>{"x", "y"}), QStringLiteral("x"));
    EXPECT_EQ(firstOrNull(QStringList()), std::nullopt);
}
