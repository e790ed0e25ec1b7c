// The three kinds of place search: what is asked of the search service, the busy flags, candidates and
// messages, the two notifications, and overlapping searches.

#include "controller_harness.h"

#include <functional>
#include <gtest/gtest.h>

using namespace noonstride;
using namespace noonstride::test;

namespace {

// One kind of search as the controller offers it, with the fields it owns.
struct SearchKind
{
    const char *name;
    // Starts a search with the query and returns the task before the search ends. The tests answer
    // the mock's call by its index and only then run the task.
    std::function<QCoro::Task<>(NoonstrideController &, QString)> start;
    std::function<bool(const NoonstrideController &)> isBusy;
    std::function<QString(const NoonstrideController &)> message;
    std::function<QList<Place>(const NoonstrideController &)> candidates;
    // The message shown after a search returns no candidates. The first test also leaves it behind
    // from an earlier search.
    QString noneFoundMessage;
    // Put before the service's error text when a search fails, and before the not-configured text.
    QString failurePrefix;
    bool sendsBaseAndFlag; // the lunch-place search sends the base and the caller's flag
    // Sent to the service. Both the base search and the building search send baseLocation.
    SearchPurpose purpose;
};

const std::vector<SearchKind> &searchKinds()
{
    // Built once and shared by the tests. The lunch entry always passes true, so its walk-radius
    // flag is expected to reach the service as true.
    static const std::vector<SearchKind> kinds = {
        {"lunch places", [](NoonstrideController &c, QString query) { return c.searchPlaces(query, true); },
         [](const NoonstrideController &c) { return c.isSearching(); },
         [](const NoonstrideController &c) { return c.searchMessage(); },
         [](const NoonstrideController &c) { return c.searchResults(); },
         QStringLiteral("候補が見つかりません。手入力で登録できます。"),
         QStringLiteral("検索に失敗しました: "), true, SearchPurpose::lunchPlace},
        {"base locations",
         [](NoonstrideController &c, QString query) { return c.searchBaseLocations(query); },
         [](const NoonstrideController &c) { return c.isSearchingBase(); },
         [](const NoonstrideController &c) { return c.baseSearchMessage(); },
         [](const NoonstrideController &c) { return c.baseCandidates(); },
         QStringLiteral("基準地点候補が見つかりません。別の建物名や住所で試してください。"),
         QStringLiteral("基準地点検索に失敗しました: "), false, SearchPurpose::baseLocation},
        {"building candidates",
         [](NoonstrideController &c, QString query) { return c.searchBuildingCandidates(query); },
         [](const NoonstrideController &c) { return c.isSearchingBuildings(); },
         [](const NoonstrideController &c) { return c.buildingSearchMessage(); },
         [](const NoonstrideController &c) { return c.buildingCandidates(); },
         QStringLiteral("建物候補が見つかりません。建物名や住所の一部で試してください。"),
         QStringLiteral("建物候補検索に失敗しました: "), false, SearchPurpose::baseLocation},
    };
    return kinds;
}

// Fixed candidates that the tests compare with the controller's lists by value.
const Place bento = place("mock-1", "Shinjuku Bento Lab", 35.68968, 139.69173);
const Place curry = place("mock-3", "Stride Curry Express", 35.6888, 139.6905);

} // namespace

// For each kind and each outcome, checks the request sent to the service, and checks that starting
// and finishing each send exactly one notification.
TEST(Search, AsksTheServiceAndReportsEachOutcomeWithTwoNotifications)
{
    enum class Outcome
    {
        found,
        nothingFound,
        failed
    };
    struct Case
    {
        const char *name;
        Outcome outcome;
    };
    const Case outcomes[] = {
        {"found", Outcome::found}, {"nothing found", Outcome::nothingFound}, {"failed", Outcome::failed}};

    for (const SearchKind &kind : searchKinds()) {
        for (const Case &c : outcomes) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            ControllerHarness h;
            h.loadWith(officeBase());
            // A previous search of the same kind left a message.
            QCoro::Task<> previous = kind.start(h.controller, "previous");
            // Mock calls are answered by index in start order: 0 is this earlier search and 1 is
            // the search under test.
            h.search.finish(0, {});
            run(std::move(previous));
            ASSERT_EQ(kind.message(h.controller), kind.noneFoundMessage);
            // Resets the counter so that only the notifications of the search under test are
            // counted.
            h.notifications = 0;

            QCoro::Task<> running = kind.start(h.controller, QStringLiteral("  西新宿 "));
            EXPECT_TRUE(kind.isBusy(h.controller));
            // Starting a search clears the kind's old message to a null string, not just to an
            // empty one.
            EXPECT_TRUE(kind.message(h.controller).isNull());
            EXPECT_EQ(h.notifications, 1);
            const SearchCall &call = h.search.calls.last();
            // The query reaches the service exactly as typed, with its surrounding spaces, so
            // nothing trims it on the way.
            EXPECT_EQ(call.query, "  西新宿 ");
            EXPECT_EQ(call.purpose, kind.purpose);
            // Only the lunch search sends the loaded base and the caller's flag. The other kinds
            // send no base and false.
            EXPECT_EQ(call.baseLocation, kind.sendsBaseAndFlag ? std::optional(officeBase()) : std::nullopt);
            EXPECT_EQ(call.limitToWalkRadius, kind.sendsBaseAndFlag);

            switch (c.outcome) {
            case Outcome::found:
                h.search.finish(1, {bento, curry});
                break;
            case Outcome::nothingFound:
                h.search.finish(1, {});
                break;
            case Outcome::failed:
                // On failure the message becomes the kind's prefix followed by this text, and the
                // candidates stay empty.
                h.search.fail(1, QStringLiteral("HTTP 503: Service Unavailable"));
                break;
            }
            run(std::move(running));

            EXPECT_FALSE(kind.isBusy(h.controller));
            EXPECT_EQ(h.notifications, 2);
            // A search of any kind never writes to the store.
            EXPECT_TRUE(h.store.log.isEmpty());
            switch (c.outcome) {
            case Outcome::found:
                EXPECT_EQ(kind.candidates(h.controller), QList<Place>({bento, curry}));
                EXPECT_TRUE(kind.message(h.controller).isNull());
                break;
            case Outcome::nothingFound:
                EXPECT_TRUE(kind.candidates(h.controller).isEmpty());
                EXPECT_EQ(kind.message(h.controller), kind.noneFoundMessage);
                break;
            case Outcome::failed:
                EXPECT_TRUE(kind.candidates(h.controller).isEmpty());
                EXPECT_EQ(kind.message(h.controller), kind.failurePrefix + "HTTP 503: Service Unavailable");
                break;
            }
        }
    }
}

// With no base loaded, the lunch search sends no base, and the caller's false flag is passed
// through.
TEST(Search, LunchSearchWithoutABaseSendsNone)
{
    ControllerHarness h;
    h.loadWith(std::nullopt);
    QCoro::Task<> running = h.controller.searchPlaces("curry", false);
    EXPECT_EQ(h.search.calls.last().baseLocation, std::nullopt);
    EXPECT_FALSE(h.search.calls.last().limitToWalkRadius);
    h.search.finish(0, {curry});
    run(std::move(running));
    EXPECT_EQ(h.controller.searchResults(), QList<Place>({curry}));
}

// Fills the results of all three kinds, including a failed building search that leaves a message,
// then checks what a new lunch search clears when it starts.
TEST(Search, LunchSearchClearsTheBuildingResultsAndKeepsItsOwnWhileRunning)
{
    ControllerHarness h;
    h.loadWith(officeBase());
    QCoro::Task<> lunch = h.controller.searchPlaces("bento", true);
    h.search.finish(0, {bento});
    run(std::move(lunch));
    QCoro::Task<> buildings = h.controller.searchBuildingCandidates("tower");
    h.search.finish(1, {curry});
    run(std::move(buildings));
    QCoro::Task<> failedBuildings = h.controller.searchBuildingCandidates("tower");
    h.search.fail(2, "offline");
    run(std::move(failedBuildings));
    QCoro::Task<> bases = h.controller.searchBaseLocations("office");
    h.search.finish(3, {curry});
    run(std::move(bases));
    h.notifications = 0;

    QCoro::Task<> next = h.controller.searchPlaces("soba", true);
    // Starting a lunch search clears the building candidates and the building message at once.
    EXPECT_TRUE(h.controller.buildingCandidates().isEmpty());
    EXPECT_TRUE(h.controller.buildingSearchMessage().isNull());
    // The lunch search's own earlier results stay visible until the new answer replaces them, and
    // the base candidates are untouched.
    EXPECT_EQ(h.controller.searchResults(), QList<Place>({bento}));
    EXPECT_EQ(h.controller.baseCandidates(), QList<Place>({curry}));
    h.search.finish(4, {curry});
    run(std::move(next));
    EXPECT_EQ(h.controller.searchResults(), QList<Place>({curry}));
    EXPECT_EQ(h.controller.baseCandidates(), QList<Place>({curry}));
    EXPECT_EQ(h.notifications, 2);

    // The other two kinds leave the lunch-place results alone.
    QCoro::Task<> building = h.controller.searchBuildingCandidates("x");
    h.search.finish(5, {});
    run(std::move(building));
    EXPECT_EQ(h.controller.searchResults(), QList<Place>({curry}));
}

TEST(Search, BeforeTheConfigurationIsAppliedEverySearchReportsAFailure)
{
    for (const SearchKind &kind : searchKinds()) {
        SCOPED_TRACE(kind.name);
        // With nothing loaded, each kind fails without calling the service, and it still sends one
        // notification at the start and one at the end.
        ControllerHarness h; // not loaded: no search service yet
        run(kind.start(h.controller, "bento"));
        EXPECT_FALSE(kind.isBusy(h.controller));
        EXPECT_EQ(kind.message(h.controller), kind.failurePrefix + "The place search is not configured yet.");
        EXPECT_TRUE(kind.candidates(h.controller).isEmpty());
        EXPECT_EQ(h.notifications, 2);
        EXPECT_TRUE(h.search.calls.isEmpty());
    }
}

// Two searches of one kind overlap. The busy flag is cleared by whichever ends first, while the
// candidates and the message come from the one that ends last.
TEST(Search, OverlappingSearchesOfOneKindClearTheFlagAtTheFirstEndAndKeepTheLastToEnd)
{
    struct Order
    {
        const char *name;
        int firstToEnd;
    };
    const Order orders[] = {{"started first ends first", 0}, {"started last ends first", 1}};
    // The first search finds the bento place, the second finds nothing.
    const QList<Place> answers[] = {{bento}, {}};

    for (const SearchKind &kind : searchKinds()) {
        for (const Order &order : orders) {
            SCOPED_TRACE(std::string(kind.name) + ", " + order.name);
            ControllerHarness h;
            h.loadWith(officeBase());
            QCoro::Task<> first = kind.start(h.controller, "bento");
            QCoro::Task<> second = kind.start(h.controller, "none");
            // Each start sends one notification, so two are expected before either search ends.
            EXPECT_EQ(h.notifications, 2);

            // The index of the other search: 0 gives 1, and 1 gives 0.
            const int lastToEnd = 1 - order.firstToEnd;
            h.search.finish(order.firstToEnd, answers[order.firstToEnd]);
            // The flag is already false here although the other search is still waiting for its
            // answer.
            EXPECT_FALSE(kind.isBusy(h.controller));
            EXPECT_EQ(h.notifications, 3);
            h.search.finish(lastToEnd, answers[lastToEnd]);
            EXPECT_FALSE(kind.isBusy(h.controller));
            EXPECT_EQ(h.notifications, 4);
            // The tasks run only after both mock calls are answered, so running them in this order
            // does not change the outcome.
            run(std::move(first));
            run(std::move(second));

            EXPECT_EQ(kind.candidates(h.controller), answers[lastToEnd]);
            // Only the second search finds nothing. If it ends last, the none-found message shows;
            // if the first ends last, the message is null, as after any found result.
            EXPECT_EQ(kind.message(h.controller), lastToEnd == 1 ? kind.noneFoundMessage : QString());
            EXPECT_EQ(kind.message(h.controller).isNull(), lastToEnd == 0);
        }
    }
}

TEST(Search, ARunningSearchKeepsItsServiceWhenTheConfigurationIsAppliedAgain)
{
    ControllerHarness h;
    // The configuration the harness serves as an asset. load reads the provider and the key from
    // it.
    h.assets.files.insert("assets/config/.env", "PLACE_SEARCH_PROVIDER=yahoo\nYAHOO_API_KEY=first\n");
    h.loadWith(officeBase());
    QCoro::Task<> running = h.controller.searchPlaces("bento", true);

    h.assets.files.insert("assets/config/.env", "PLACE_SEARCH_PROVIDER=yahoo\nYAHOO_API_KEY=second\n");
    run(h.controller.load());
    EXPECT_EQ(h.controller.yahooApiKey(), "second");
    // The harness counts live search services. Reloading makes a new one while the old one still
    // serves the running search.
    EXPECT_EQ(h.searchServicesAlive, 2); // the new one, and the old one still answering

    h.search.finish(0, {bento});
    run(std::move(running));
    EXPECT_EQ(h.controller.searchResults(), QList<Place>({bento}));
    // Once the running search ends, the old service is gone.
    EXPECT_EQ(h.searchServicesAlive, 1);
}
