// Orders of the record list: instants of visit times with the once-per-day zone offset, and the orders
// by key with ties in list order.

#include "controller/record_order.h"

#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

using namespace noonstride;

namespace {

// Sets TZ for the lifetime of the object and puts the previous value back.
class ZoneOverride
{
public:
    // Saves the previous TZ before setting the new one. A null value means TZ was unset, so the
    // destructor unsets it rather than setting it to an empty value.
    explicit ZoneOverride(const QByteArray &zone) : m_previous(qgetenv("TZ")) { qputenv("TZ", zone); }
    ~ZoneOverride()
    {
        if (m_previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_previous);
    }
    // Copying is deleted so that exactly one object puts the saved value back.
    ZoneOverride(const ZoneOverride &) = delete;
    ZoneOverride &operator=(const ZoneOverride &) = delete;

private:
    QByteArray m_previous;
};

PreciseDateTime at(int year, int month, int day, int hour, int minute, int microsecond = 0,
                   PreciseDateTime::Zone zone = PreciseDateTime::Zone::local)
{
    // Seconds are always 0, and the zone is local unless a caller passes one.
    return PreciseDateTime::fromDateTime(QDate(year, month, day), hour, minute, 0, microsecond, zone);
}

// Only the id, the visit time, the route and the score are set; every other field keeps its
// default from Fields.
LunchChallengeRecord recordWith(const QString &id, double route, double score,
                                PreciseDateTime visitedAt = at(2026, 1, 2, 12, 0))
{
    LunchChallengeRecord::Fields fields;
    fields.id = id;
    fields.visitedAt = visitedAt;
    fields.routeDistanceMeters = route;
    fields.difficultyScore = score;
    return LunchChallengeRecord(fields);
}

QStringList idsOf(const QList<LunchChallengeRecord> &records)
{
    QStringList ids;
    for (const LunchChallengeRecord &record : records)
        ids.append(record.id());
    return ids;
}

} // namespace

// In each zone, VisitInstants must give the same microseconds as PreciseDateTime's own conversion,
// including times in skipped or repeated hours, whatever that conversion makes of them.
TEST(VisitInstants, AgreeWithTheConversionTimeByTimeInEveryZone)
{
    const PreciseDateTime::Zone utc = PreciseDateTime::Zone::utc;
    struct Case
    {
        const char *zone;
        PreciseDateTime time;
    };
    // Berlin skips 02:00-03:00 on 2026-03-29 and repeats it on 2026-10-25; New York's change is at 02:00
    // too; Tokyo has no daylight saving time; Lord Howe moves by half an hour.
    const Case cases[] = {
        {"UTC", at(2026, 1, 2, 12, 0)},
        {"UTC", at(1969, 12, 31, 23, 59, 999'999)},
        {"Asia/Tokyo", at(2026, 1, 2, 0, 0)},
        {"Asia/Tokyo", at(2026, 1, 2, 23, 59, 999'999)},
        {"Asia/Tokyo", at(2026, 1, 2, 12, 0, 0, utc)},
        {"Europe/Berlin", at(2026, 1, 2, 12, 0)},
        {"Europe/Berlin", at(2026, 3, 29, 1, 30)},
        {"Europe/Berlin", at(2026, 3, 29, 2, 30)},
        {"Europe/Berlin", at(2026, 3, 29, 3, 30)},
        {"Europe/Berlin", at(2026, 10, 25, 2, 30)},
        {"Europe/Berlin", at(2026, 10, 25, 3, 0)},
        {"Europe/Berlin", at(2026, 7, 1, 12, 0, 123'456)},
        {"Europe/Berlin", at(2026, 7, 1, 12, 0, 0, utc)},
        {"America/New_York", at(2026, 3, 8, 1, 59)},
        {"America/New_York", at(2026, 3, 8, 3, 0)},
        {"America/New_York", at(2026, 11, 1, 1, 30)},
        {"Australia/Lord_Howe", at(2026, 4, 5, 1, 45)},
        {"Australia/Lord_Howe", at(2026, 10, 4, 2, 15)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.time.toIso8601().toStdString());
        // Set inside the loop so that each case gets its own zone, restored at the end of the
        // iteration. instants is created after it, so nothing looked up under an earlier zone is
        // kept.
        const ZoneOverride zone(c.zone);
        VisitInstants instants;
        const qint64 expected = c.time.microsSinceEpoch();
        EXPECT_EQ(instants.of(c.time), expected);
        // Asked again, the day's offset comes from what was looked up the first time.
        EXPECT_EQ(instants.of(c.time), expected);
    }
}

// In Berlin, the first and last microseconds of one summer day share one offset, so their instants
// differ by exactly microsPerDay - 1.
TEST(VisitInstants, OneDayOffsetServesEveryTimeOfThatDay)
{
    const ZoneOverride zone("Europe/Berlin");
    VisitInstants instants;
    const PreciseDateTime morning = at(2026, 6, 10, 0, 0);
    // Built from the date and a time of day of microsPerDay - 1, so the time is the day's last
    // microsecond.
    const PreciseDateTime evening(QDate(2026, 6, 10), PreciseDateTime::microsPerDay - 1);
    EXPECT_EQ(instants.of(morning), morning.microsSinceEpoch());
    EXPECT_EQ(instants.of(evening), evening.microsSinceEpoch());
    EXPECT_EQ(instants.of(evening) - instants.of(morning), PreciseDateTime::microsPerDay - 1);
}

TEST(RecordOrder, LargestKeyFirstWithTiesInListOrder)
{
    const QList<LunchChallengeRecord> records = {
        recordWith("a", 100.0, 2.0), recordWith("b", 300.0, 1.0), recordWith("c", 100.0, 3.0),
        recordWith("d", 300.0, 3.0), recordWith("e", 0.0, 0.0),
    };
    const auto route = [](const LunchChallengeRecord &r) { return r.routeDistanceMeters(); };
    const auto score = [](const LunchChallengeRecord &r) { return r.difficultyScore(); };

    // Sorts largest first, and equal keys keep list order. By route, 300 gives b before d and 100
    // gives a before c; by score, 3 gives c before d.
    EXPECT_EQ(idsOf(sortedByDescendingKey(records, route)), QStringList({"b", "d", "a", "c", "e"}));
    EXPECT_EQ(idsOf(sortedByDescendingKey(records, score)), QStringList({"c", "d", "a", "b", "e"}));
    // When several records share the largest key, the first in list order wins: route 300 is
    // shared by b and d, and b comes first.
    EXPECT_EQ(firstWithLargestKey(records, route)->id(), "b");
    EXPECT_EQ(firstWithLargestKey(records, score)->id(), "c");

    // An empty list gives an empty sort and no largest record.
    EXPECT_TRUE(sortedByDescendingKey(QList<LunchChallengeRecord>(), route).isEmpty());
    EXPECT_FALSE(firstWithLargestKey(QList<LunchChallengeRecord>(), route).has_value());
}

// latestFirst compares instants, not clock readings. Noon in Tokyo and 03:00 UTC are one instant,
// so they keep list order, with noon-tokyo first.
TEST(RecordOrder, LatestFirstComparesInstantsOfLocalAndUtcVisits)
{
    const ZoneOverride zone("Asia/Tokyo"); // UTC+9 all year
    const PreciseDateTime::Zone utc = PreciseDateTime::Zone::utc;
    const QList<LunchChallengeRecord> records = {
        recordWith("noon-tokyo", 0, 0, at(2026, 1, 2, 12, 0)),      // 03:00 UTC
        recordWith("utc-0400", 0, 0, at(2026, 1, 2, 4, 0, 0, utc)), // later
        recordWith("utc-0300", 0, 0, at(2026, 1, 2, 3, 0, 0, utc)), // the same instant as noon in Tokyo
        recordWith("day-before", 0, 0, at(2026, 1, 1, 23, 0)),
        recordWith("one-micro-later", 0, 0, at(2026, 1, 2, 12, 0, 1)),
    };
    EXPECT_EQ(idsOf(latestFirst(records)),
              QStringList({"utc-0400", "one-micro-later", "noon-tokyo", "utc-0300", "day-before"}));
}
