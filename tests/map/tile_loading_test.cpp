#include "build_config.h"
#include "temp_dir.h"
#include "tile_server.h"
#include "ui/map/map_attribution.h"
#include "ui/map/tile_disk_cache.h"
#include "ui/map/tile_map.h"
#include "ui/map/tile_source.h"

#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace noonstride {
namespace {

using namespace std::chrono_literals;
using test::tilePath;
using test::TileServer;

constexpr int waitMs = 20000;

// Tiles seen at zoom 3 by a 600 x 400 map centred on (0, 0): the world is 2048 px, the view covers
// x 724..1324 (columns 2 to 5) and y 824..1224 (rows 3 and 4).
std::set<std::string> tilesOfTheFirstView()
{
    std::set<std::string> paths;
    for (int x = 2; x <= 5; ++x)
        for (int y = 3; y <= 4; ++y)
            paths.insert(tilePath(3, x, y));
    return paths;
}

class TileLoadingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    // A fresh network manager and source (empty memory cache) over the test's disk cache folder.
    void makeSource(TileSource::Options options = {})
    {
        map.reset();
        window.reset();
        source.reset();
        network = std::make_unique<QNetworkAccessManager>();
        options.urlTemplate = server.urlTemplate();
        options.diskCacheDirectory = cacheFolder;
        options.firstRetryDelay = 10ms;
        source = std::make_unique<TileSource>(network.get(), options);
    }

    // A 600 x 400 map on screen, its camera at (latitude, longitude, zoom) before it is first drawn.
    void showMap(double latitude = 0.0, double longitude = 0.0, double zoom = 3.0)
    {
        if (!source)
            makeSource();
        window = std::make_unique<QQuickWindow>();
        window->resize(600, 400);
        map = std::make_unique<TileMap>(window->contentItem());
        map->setSize({600, 400});
        map->setTileSource(source.get());
        map->camera()->moveTo(latitude, longitude, zoom);
        window->show();
    }

    bool waitForAllTiles()
    {
        // The first layout comes with the first frame: until then no tile is known to be visible.
        return QTest::qWaitFor(
            [this] {
                return !map->visibleTiles().isEmpty() && map->allVisibleTilesLoaded() &&
                       map->fetcher().isIdle();
            },
            waitMs);
    }

    std::multiset<std::string> requestedPaths() const
    {
        const auto paths = server.paths();
        return {paths.begin(), paths.end()};
    }

    QColor pixel(QPointF point) const { return window->grabWindow().pixelColor(point.toPoint()); }

    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("NOONSTRIDE_MAP_SCREENSHOTS");
        if (!folder.isEmpty())
            window->grabWindow().save(folder + "/" + name + ".png");
    }

    TileServer server;
    test::TempDir cacheDir;
    QString cacheFolder = cacheDir.path();
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<TileSource> source;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<TileMap> map;
};

TEST_F(TileLoadingTest, RequestsExactlyTheVisibleTilesNamingTheApp)
{
    showMap();
    ASSERT_TRUE(waitForAllTiles());
    saveScreenshot("tiles_zoom3");

    const auto paths = requestedPaths();
    const auto expected = tilesOfTheFirstView();
    EXPECT_EQ(std::set(paths.begin(), paths.end()), expected);
    EXPECT_EQ(paths.size(), expected.size()) << "a tile was asked for twice";
    EXPECT_EQ(map->visibleTiles().size(), 8);

    const std::string userAgent = TileSource::userAgent().toStdString();
    EXPECT_EQ(userAgent.rfind(std::string("noonstride_app/") + build::version, 0), 0u) << userAgent;
    for (const test::TileRequest &request : server.requests()) {
        EXPECT_EQ(request.header("User-Agent"), userAgent) << request.path;
        // The tile servers forbid clients to bypass their caches.
        EXPECT_EQ(request.header("Cache-Control").find("no-cache"), std::string::npos) << request.path;
        EXPECT_EQ(request.header("Pragma").find("no-cache"), std::string::npos) << request.path;
    }
}

TEST_F(TileLoadingTest, NoMoreThanSixRequestsAtOnce)
{
    server.setRule([](const std::string &, int) { return TileServer::Answer{200, true}; });
    showMap();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.hanging() == 6; }, waitMs));
    // Give a seventh request every chance to go out: it must not.
    QTest::qWait(300);
    EXPECT_EQ(server.requests().size(), 6u);
    EXPECT_EQ(map->fetcher().inFlight().size(), 6);

    server.releaseHanging();
    ASSERT_TRUE(waitForAllTiles());
    EXPECT_EQ(requestedPaths().size(), 8u);
}

TEST_F(TileLoadingTest, ASecondViewOfTheSameAreaComesFromTheDiskCache)
{
    struct Case
    {
        const char *name;
        std::string cacheControl;
    };
    // With the server's own expiry, and without one (then the tiles are kept seven days).
    for (const Case &c : {Case{"max-age", "max-age=86400"}, Case{"no expiry", ""}}) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        cacheFolder = folder.path();
        server.setCacheControl(c.cacheControl);
        const auto before = server.requests().size();
        makeSource();
        showMap(10.0, 20.0, 4.0);
        ASSERT_TRUE(waitForAllTiles());
        const auto firstViewRequests = server.requests().size() - before;
        EXPECT_GT(firstViewRequests, 0u);

        // Another start of the application: nothing in memory, the same disk cache.
        makeSource();
        showMap(10.0, 20.0, 4.0);
        ASSERT_TRUE(waitForAllTiles());
        EXPECT_EQ(server.requests().size() - before, firstViewRequests);

        const QUrl url = source->tileUrl(map->visibleTiles().constFirst());
        const QDateTime expiry = network->cache()->metaData(url).expirationDate();
        if (c.cacheControl.empty()) {
            EXPECT_GT(expiry, QDateTime::currentDateTimeUtc().addDays(6));
        } else {
            EXPECT_LT(expiry, QDateTime::currentDateTimeUtc().addDays(2));
        }
        // Done with this folder before it goes.
        map.reset();
        window.reset();
        source.reset();
        network.reset();
    }
}

TEST_F(TileLoadingTest, ExpiredTilesAreRevalidated)
{
    // Already expired when it arrives.
    server.setExpires("Thu, 01 Jan 1970 00:00:00 GMT");
    showMap();
    ASSERT_TRUE(waitForAllTiles());
    ASSERT_EQ(server.requests().size(), 8u);

    makeSource();
    showMap();
    ASSERT_TRUE(waitForAllTiles());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 16u);
    // The second round asks whether the cached copies are still good, and the server's 304 is enough.
    for (std::size_t i = 8; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].header("If-None-Match"), "\"" + requests[i].path + "\"") << requests[i].path;
}

TEST_F(TileLoadingTest, TilesThatLeaveTheViewAreAborted)
{
    // The first view's tiles never come; the second view's do.
    server.setRule([](const std::string &path, int) {
        return TileServer::Answer{200, path.rfind("/3/", 0) == 0};
    });
    showMap();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.hanging() == 6; }, waitMs));

    map->camera()->moveTo(40.0, -100.0, 5.0);
    // All six places were freed for the new view although no old request has finished.
    ASSERT_TRUE(waitForAllTiles());
    EXPECT_EQ(server.hanging(), 6);
    for (const TileKey &key : map->fetcher().inFlight())
        EXPECT_EQ(key.zoom, 5);
    for (const TileKey &key : map->visibleTiles())
        EXPECT_EQ(server.count(tilePath(key.zoom, key.x, key.y)), 1);

    // The old answers arrive after all: nobody takes them any more.
    server.releaseHanging();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.hanging() == 0; }, waitMs));
    QTest::qWait(300);
    for (int x = 2; x <= 5; ++x)
        for (int y = 3; y <= 4; ++y)
            EXPECT_FALSE(source->hasImage({3, x, y})) << x << "," << y;
}

TEST_F(TileLoadingTest, FailedTilesAreRetriedWithGrowingWaits)
{
    const std::string flaky = tilePath(3, 2, 3);
    const std::string broken = tilePath(3, 3, 3);
    const std::string missing = tilePath(3, 4, 3);
    server.setRule([&](const std::string &path, int attempt) {
        if (path == flaky)
            return TileServer::Answer{attempt <= 2 ? 503 : 200};
        if (path == broken)
            return TileServer::Answer{500};
        if (path == missing)
            return TileServer::Answer{404};
        return TileServer::Answer{200};
    });
    showMap();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return map->fetcher().hasGivenUp({3, 3, 3}) && map->fetcher().hasGivenUp({3, 4, 3}) &&
                   source->hasImage({3, 2, 3}) && map->fetcher().isIdle();
        },
        waitMs));
    EXPECT_EQ(server.count(flaky), 3);
    // The first attempt and three retries.
    EXPECT_EQ(server.count(broken), 4);
    // "Not found" is final.
    EXPECT_EQ(server.count(missing), 1);
    for (int x = 2; x <= 5; ++x) {
        for (int y = 3; y <= 4; ++y) {
            const std::string path = tilePath(3, x, y);
            if (path != flaky && path != broken && path != missing) {
                EXPECT_EQ(server.count(path), 1) << path;
            }
        }
    }

    // Given up while in view: no further attempts.
    QTest::qWait(300);
    EXPECT_EQ(server.count(broken), 4);
}

TEST(TileFetcherTest, RetryWaitsDouble)
{
    EXPECT_EQ(TileFetcher::retryDelay(1000ms, 1), 1000ms);
    EXPECT_EQ(TileFetcher::retryDelay(1000ms, 2), 2000ms);
    EXPECT_EQ(TileFetcher::retryDelay(1000ms, 3), 4000ms);
}

TEST_F(TileLoadingTest, TheParentTileStandsInWhileATileLoads)
{
    server.setRule([](const std::string &path, int) {
        return TileServer::Answer{200, path.rfind("/3/", 0) == 0};
    });
    showMap(0.0, 0.0, 2.0);
    ASSERT_TRUE(waitForAllTiles());
    // (360, 260) is 60 px into tile 3/4/4 and, at zoom 2, 60 px into tile 2/2/2: away from borders and
    // labels.
    const QPointF probe(360, 260);
    EXPECT_EQ(pixel(probe), test::tileColour(2, 2, 2));

    map->camera()->moveTo(0.0, 0.0, 3.0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.hanging() == 6; }, waitMs));
    // Level 3 is loading: the level 2 tile is drawn twice as large in its place.
    EXPECT_EQ(pixel(probe), test::tileColour(2, 2, 2));
    saveScreenshot("parent_stand_in");

    server.releaseHanging();
    ASSERT_TRUE(waitForAllTiles());
    // Let the frame with the new tile be drawn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixel(probe) == test::tileColour(3, 4, 4); }, waitMs));
}

TEST_F(TileLoadingTest, AHiddenMapStopsLoading)
{
    std::atomic<bool> hang = true;
    server.setRule([&hang](const std::string &, int) { return TileServer::Answer{200, hang}; });
    showMap();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.hanging() == 6; }, waitMs));
    map->setVisible(false);
    EXPECT_TRUE(map->fetcher().inFlight().isEmpty());

    // Shown again, it asks for its tiles anew.
    hang = false;
    map->setVisible(true);
    ASSERT_TRUE(waitForAllTiles());
    server.releaseHanging();
}

TEST_F(TileLoadingTest, EveryMapShowsTheAttribution)
{
    showMap();
    const auto *attribution = map->findChild<MapAttribution *>();
    ASSERT_NE(attribution, nullptr);
    EXPECT_TRUE(attribution->isVisible());
    EXPECT_STREQ(MapAttribution::text, "© OpenStreetMap contributors");
    // At the bottom right, above every layer.
    const QRectF box = attribution->mapRectToItem(map.get(), attribution->boundingRect());
    EXPECT_EQ(box.right(), 600);
    EXPECT_EQ(box.bottom(), 400);
    EXPECT_GT(box.width(), 100);
    EXPECT_GT(attribution->z(), 1e6);
}

} // namespace
} // namespace noonstride
