// The Register tab with the Yahoo client answering from a loopback server with realistic fixtures: the
// search debug tools on Yahoo candidates only, the debug sheet, and opt-in pictures of the tab and its
// sheets (NOONSTRIDE_SCREENSHOT_DIR).
#include "loopback_http_server.h"
#include "register_scene.h"
#include "services/search/mock_place_search_service.h"
#include "services/search/yahoo_local_search_service.h"
#include "ui/common/place_variant.h"
#include "ui/common/record_place.h"
#include "ui/common/sheet_request.h"
#include "ui/debug/yahoo_debug.h"

#include <QDir>
#include <QFile>

namespace noonstride::test {
namespace {

// Reads a fixture from the test data's search folder as bytes. EXPECT_TRUE, not ASSERT_TRUE,
// records a failed open with the fixture's name and lets the test go on with whatever readAll()
// returns.
std::string fixture(const char *name)
{
    QFile file(QStringLiteral(NOONSTRIDE_TEST_DATA_DIR "/search/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// The base of these scenes: an office tower a few hundred metres from the fixture's shops.
BaseLocation islandTower()
{
    return BaseLocation({.id = QStringLiteral("1767000000000"),
                         .name = QStringLiteral("新宿アイランドタワー"),
                         .lat = 35.6932,
                         .lng = 139.6937,
                         .floorLabel = QStringLiteral("24F"),
                         .floorNumber = 24,
                         .entryFloorLabel = QStringLiteral("1F"),
                         .entryFloorNumber = 1,
                         .hasElevator = true});
}

// Adds a loopback HTTP server and a real Yahoo client pointed at it to the scene fixture. Tests
// queue the server's responses, let the tab ask the scripted harness service, then replay that
// recorded call through the Yahoo client and hand its places back to the scene.
class RegisterDebugTest : public RegisterSceneTest
{
protected:
    // Searches through the tab; the Yahoo client asks the loopback server, which answers with the lunch
    // fixture, and the mock provider's first place is added to show a candidate of another provider.
    void searchWithYahoo(RegisterScene &s)
    {
        // The response has to be queued before the client asks, because the loopback server
        // answers each request from what was enqueued.
        server.enqueue({.body = fixture("lunch_nishishinjuku.json")});
        s.searchFor(QStringLiteral("西新宿 ランチ"));
        // The tab's search only reaches the harness's scripted service, which records the call.
        // Exactly one call shows the query got through, and replaying its own base, walk-radius
        // flag, query and purpose makes the Yahoo client see exactly what the tab chose.
        ASSERT_EQ(s.data.search.calls.size(), 1);
        const SearchCall call = s.data.search.calls[0];
        QList<Place> found =
            run(yahoo.search(call.baseLocation, call.limitToWalkRadius, call.query, call.purpose));
        // The lunch fixture yields three shops. Appending the mock provider's first place makes
        // row 3 a candidate of another provider, which the debug tests rely on.
        ASSERT_EQ(found.size(), 3);
        found.append(MockPlaceSearchService::places().first());
        s.answerSearch(found);
    }

    // Declared before `yahoo`, and `network` too, because members are initialised in declaration
    // order and the client's constructor takes `server.url()` and `network`.
    LoopbackHttpServer server;
    QNetworkAccessManager network;
    YahooLocalSearchService yahoo{QString(), server.url(QStringLiteral("/yahoo/localSearch")).toString(),
                                  network};
};

TEST_F(RegisterDebugTest, DebugToolsOnlyOnYahooCandidatesWhileChecked)
{
    RegisterScene &s = open(islandTower());
    searchWithYahoo(s);
    // numbered() stops at the first missing or hidden tile, so four means exactly the three Yahoo
    // shops and the mock place are drawn.
    const QList<QQuickItem *> tiles = s.numbered(QStringLiteral("candidateTile_"));
    ASSERT_EQ(tiles.size(), 4);
    // Reads one flag per tile and also checks that each tile's summary and debug button are shown
    // or hidden together.
    const auto debugShown = [&] {
        QList<bool> shown;
        for (QQuickItem *tile : tiles) {
            const bool summary = s.find(QStringLiteral("debugSummary"), tile)->isVisible();
            EXPECT_EQ(summary, s.find(QStringLiteral("debugButton"), tile)->isVisible());
            shown.append(summary);
        }
        return shown;
    };
    EXPECT_EQ(debugShown(), (QList<bool>{false, false, false, false}));

    // value(0) picks the first visible item with the checkbox's text, or a null pointer when none
    // is found. The click switches the debug display on.
    s.click(s.findVisibleText(QStringLiteral("検索デバッグ表示を有効にする")).value(0));
    const QList<Place> results = s.data.controller.searchResults();
    // The expected flags are derived from each result's provider and then pinned, so the check
    // holds to "Yahoo candidates only" rather than to a fixed pattern.
    QList<bool> expected;
    for (const Place &result : results)
        expected.append(result.provider() == QLatin1String("yahoo"));
    EXPECT_EQ(expected, (QList<bool>{true, true, true, false}));
    EXPECT_EQ(debugShown(), expected);

    // The inline summary's lines.
    const QVariantList lines = tiles[0]->property("debugLines").toList();
    // The tile exposes eight debug lines. Each has to appear as "label: value" text inside tile 0
    // exactly once, matching buildYahooDebugSummary for the same place.
    ASSERT_EQ(lines.size(), 8);
    const QList<DebugLine> summary = buildYahooDebugSummary(results[0]);
    for (int i = 0; i < 8; ++i) {
        const QString line = summary[i].label + QStringLiteral(": ") + summary[i].value;
        EXPECT_EQ(s.findVisibleText(line, tiles[0]).size(), 1) << line.toStdString();
    }

    // A second click on the same checkbox switches the display off, and every tile hides its tools
    // again.
    s.click(s.findVisibleText(QStringLiteral("検索デバッグ表示を有効にする")).value(0));
    EXPECT_EQ(debugShown(), (QList<bool>{false, false, false, false}));
}

TEST_F(RegisterDebugTest, DebugSheetShowsThePrettyPrintedPayload)
{
    RegisterScene &s = open(islandTower());
    searchWithYahoo(s);
    // Here the debug display is switched on through the checkbox's inner control rather than by
    // its text.
    s.click(s.find(QStringLiteral("checkControl"), s.find(QStringLiteral("debugCheck"))));
    const QList<Place> results = s.data.controller.searchResults();
    // The candidate is found by its provider place id rather than by row, so the test does not
    // depend on the order of the results.
    const auto curry = std::find_if(results.cbegin(), results.cend(), [](const Place &place) {
        return place.providerPlaceId() == QLatin1String("hK9s2YcR4kZ");
    });
    ASSERT_NE(curry, results.cend());
    const Place candidate = *curry;
    // Tiles are named by row, so the iterator's distance from the start gives the tile's name
    // suffix.
    const int row = int(curry - results.cbegin());

    s.click(s.find(QStringLiteral("debugButton"), s.find(QStringLiteral("candidateTile_%1").arg(row))));
    ASSERT_TRUE(s.waitOpened(s.debugSheet()));
    EXPECT_EQ(s.find(QStringLiteral("debugSheetTitle"))->property("text").toString(), candidate.name());
    EXPECT_EQ(s.findVisibleText(QStringLiteral("Yahoo candidate debug")).size(), 1);
    QQuickItem *raw = s.find(QStringLiteral("rawPayloadText"));
    const QString text = raw->property("text").toString();
    // The sheet's text has to equal formatRawPayload() applied to the place's stored raw payload.
    EXPECT_EQ(text, formatRawPayload(candidate.rawPayload()));
    // Indented by two spaces, members in the order the service sent them.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("{\n  \"Id\": \"11856402\",\n  \"Gid\": \"hK9s2YcR4kZ\",\n  \"Name\": "
                                       "\"スパイスカレー 新宿センター\",")))
        << text.toStdString();
    // The payload can be selected with the mouse but not edited.
    EXPECT_TRUE(raw->property("selectByMouse").toBool());
    EXPECT_TRUE(raw->property("readOnly").toBool());
    EXPECT_EQ(s.find(QStringLiteral("debugSheetSummary"))->property("lines").toList().size(), 8);

    // Escape alone closes the debug sheet.
    s.key(Qt::Key_Escape);
    EXPECT_TRUE(s.waitClosed(s.debugSheet()));
}

// Pictures of the tab and its sheets, for a person to look at.
TEST_F(RegisterDebugTest, Screenshots)
{
    // Without the variable the test is skipped, so ordinary runs write no files.
    const QString folder = qEnvironmentVariable("NOONSTRIDE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "NOONSTRIDE_SCREENSHOT_DIR is not set";
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Layout
    {
        const char *name;
        int width;
    };
    // 1300 is at least 1080, so startOnRegisterTab reaches the tab through the rail. 1000 is below
    // 1080, so it uses the bottom bar instead. Each layout therefore pictures a different shell.
    for (const Layout layout : {Layout{"wide", 1300}, Layout{"narrow", 1000}}) {
        SCOPED_TRACE(layout.name);
        // Each layout gets a fresh scene in the fixture's `scene`, so TearDown still resets it if
        // an assertion leaves the loop early.
        scene = std::make_unique<RegisterScene>();
        scene->startOnRegisterTab(islandTower(), layout.width, 900, {}, {},
                                  QStringLiteral("PLACE_SEARCH_PROVIDER=yahoo\nYAHOO_API_KEY=k\n"));
        RegisterScene &s = *scene;
        // Files are named register-<layout>-<name>.png, for example register-narrow-radar.png.
        const auto shoot = [&](const QString &name) {
            QTest::qWait(450); // sheets, pickers and dots finish their animations
            s.settle();
            EXPECT_TRUE(s.grab().save(QDir(folder).filePath(
                QStringLiteral("register-%1-%2.png").arg(QString::fromLatin1(layout.name), name))));
        };
        shoot(QStringLiteral("start"));

        searchWithYahoo(s);
        s.click(s.find(QStringLiteral("checkControl"), s.find(QStringLiteral("debugCheck"))));
        s.scrollTo(s.find(QStringLiteral("candidatesCard")));
        shoot(QStringLiteral("candidates"));
        s.scrollTo(s.find(QStringLiteral("radarCard")));
        shoot(QStringLiteral("radar"));
        s.scrollTo(s.find(QStringLiteral("candidateMapCard")));
        shoot(QStringLiteral("map"));

        // Tile 0 is one of the three Yahoo shops, so it has a debug button.
        s.click(s.find(QStringLiteral("debugButton"), s.find(QStringLiteral("candidateTile_0"))));
        ASSERT_TRUE(s.waitOpened(s.debugSheet()));
        shoot(QStringLiteral("debug-sheet"));
        s.key(Qt::Key_Escape);
        ASSERT_TRUE(s.waitClosed(s.debugSheet()));

        s.scrollTo(s.find(QStringLiteral("candidatesCard")));
        s.click(s.find(QStringLiteral("recordCandidateButton"), s.find(QStringLiteral("candidateTile_0"))));
        ASSERT_TRUE(s.waitOpened(s.recordSheet()));
        shoot(QStringLiteral("sheet-candidate"));
        s.clickNamed(QStringLiteral("saveButton"));
        ASSERT_TRUE(s.waitClosed(s.recordSheet()));
        s.scrollTo(s.find(QStringLiteral("placeSearchCard")));
        shoot(QStringLiteral("saved-message"));

        s.clickNamed(QStringLiteral("manualEntryButton"));
        ASSERT_TRUE(s.waitOpened(s.recordSheet()));
        s.type(QStringLiteral("nameField"), QStringLiteral("麺屋 翔 新宿本店"));
        shoot(QStringLiteral("sheet-by-hand"));
        s.key(Qt::Key_Escape);
        ASSERT_TRUE(s.waitClosed(s.recordSheet()));

        // The edit mode, as the Records and Map tabs open it.
        const LunchChallengeRecord record = s.data.controller.records().first();
        // The sheet is opened through the tab state's SheetRequest, with the place as a variant
        // map and the record's id.
        auto *request = s.tabState()->property("recordSheet").value<SheetRequest *>();
        request->open({{QStringLiteral("place"), placeToVariantMap(recordPlace(record))},
                       {QStringLiteral("recordId"), record.id()}});
        ASSERT_TRUE(s.waitOpened(s.recordSheet()));
        shoot(QStringLiteral("sheet-edit"));
        s.clickNamed(QStringLiteral("visitTimeButton"));
        shoot(QStringLiteral("date-picker"));
        // The first Escape closes only the date picker. The second one closes the sheet, so the
        // order of the two waits matters.
        s.key(Qt::Key_Escape);
        ASSERT_TRUE(s.waitClosed(s.tab()->findChild<QObject *>(QStringLiteral("datePicker"))));
        s.key(Qt::Key_Escape);
        ASSERT_TRUE(s.waitClosed(s.recordSheet()));

        // A save that the store refuses: the reason in red above the save bar, the sheet kept.
        s.clickNamed(QStringLiteral("manualEntryButton"));
        ASSERT_TRUE(s.waitOpened(s.recordSheet()));
        s.type(QStringLiteral("nameField"), QStringLiteral("麺屋 翔 新宿本店"));
        s.type(QStringLiteral("latitudeField"), QStringLiteral("35.6965"));
        s.type(QStringLiteral("longitudeField"), QStringLiteral("139.6950"));
        // The next write to "places" fails, and the wait below holds until the sheet shows the
        // save error.
        s.data.store.failNextWrite(QStringLiteral("places"));
        s.clickNamed(QStringLiteral("saveButton"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.find(QStringLiteral("saveError"))->isVisible(); }, sceneWaitMs));
        shoot(QStringLiteral("sheet-save-failed"));
        s.key(Qt::Key_Escape);
        ASSERT_TRUE(s.waitClosed(s.recordSheet()));

        // Nothing found: the building search.
        server.enqueue({.body = fixture("nothing_found.json")});
        server.enqueue({.body = fixture("nothing_found.json")});
        s.searchFor(QStringLiteral("麺屋 翔"));
        {
            // The last recorded call is the one just made, and it is answered with what the Yahoo
            // client returns for it.
            const SearchCall call = s.data.search.calls.last();
            s.answerSearch(
                run(yahoo.search(call.baseLocation, call.limitToWalkRadius, call.query, call.purpose)));
        }
        server.enqueue({.body = fixture("base_shinjuku_center_building.json")});
        s.type(QStringLiteral("buildingSearchField"), QStringLiteral("新宿センタービル"));
        s.clickNamed(QStringLiteral("buildingSearchButton"));
        {
            const SearchCall call = s.data.search.calls.last();
            s.answerSearch(
                run(yahoo.search(call.baseLocation, call.limitToWalkRadius, call.query, call.purpose)));
        }
        s.scrollTo(s.find(QStringLiteral("candidatesCard")));
        shoot(QStringLiteral("building-search"));
        // Dropping the scene before the next layout gives that iteration a clean start.
        scene.reset();
    }
}

} // namespace
} // namespace noonstride::test
