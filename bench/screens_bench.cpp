// Speed goals of the Records and Map tabs over 10,000 realistic records, on the real home screen
// (AppRoot.qml in a 1200 x 820 window, offscreen, software renderer unless NOONSTRIDE_BENCH_GPU is set):
// - a sort change reaches its next frame within 16 ms beyond the controller's own sort;
// - scrolling the history keeps 60 frames per second: the slowest 5 % of frames under 16 ms;
// - the Map tab over 500 places ranks and draws in under a frame's time (16.7 ms) beyond the grouping.
// A frame is the window's next frame as its render loop makes it: polish, synchronise, draw what changed
// and flush, timed from the change until the frame was swapped. "full_repaint_ms" is a frame with the whole
// window drawn anew (QQuickWindow::grabWindow), as after an expose. Every time is the main thread's CPU
// time, on which all of that runs (the software render loop has no render thread): on a machine shared
// with other work, wall time adds whatever the scheduler took away.
#include "bench_data.h"
#include "controller/noonstride_controller.h"
#include "memory_platform.h"
#include "services/config/local_config_service.h"
#include "services/store/persistence_service.h"
#include "services/store/preferences_store.h"
#include "signed_in_session.h"
#include "ui/map/tile_source.h"
#include "ui/tabs/map/map_entries.h"
#include "ui/tabs/map/map_tab_state.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

namespace noonstride::bench {
namespace {

constexpr int recordCount = 10'000;
constexpr int placeCount = 500;
constexpr double frameGoalMs = 16.0;
constexpr double mapGoalMs = 1000.0 / 60.0;
// A fast flick: 2,400 logical pixels a second at 60 frames a second.
constexpr double scrollStepPx = 40.0;

// Runs a task whose awaits all complete at once (the store is in memory).
template<typename T> T finish(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The calling thread's CPU time.
class ThreadClock
{
public:
    ThreadClock() { restart(); }
    void restart() { m_start = now(); }
    qint64 nsecsElapsed() const { return now() - m_start; }

private:
    static qint64 now()
    {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    }
    qint64 m_start = 0;
};

double millisecondsSince(const ThreadClock &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

QImage benchTile(int z, int x, int y)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv((x * 67 + y * 131 + z * 97) % 360, 30, 240));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 6));
    for (int i = 0; i < 6; ++i)
        painter.drawLine(0, 40 * i + 10, 256, 40 * i + 30);
    return image;
}

// The signed-in home screen over the base, 500 places and 10,000 records in an in-memory store, with the
// map's tiles around the base already in memory.
class HomeScreen
{
public:
    HomeScreen()
    {
        const BaseLocation base = realisticBase();
        const QList<Place> places = realisticPlaces(placeCount);
        m_store.values.insert(QString::fromLatin1(PersistenceService::baseLocationKey),
                              PersistenceService::encodeBaseLocation(base));
        m_store.values.insert(QString::fromLatin1(PersistenceService::placesKey),
                              PersistenceService::encodePlaces(places));
        m_store.values.insert(QString::fromLatin1(PersistenceService::recordsKey),
                              PersistenceService::encodeRecords(realisticRecords(recordCount, places, base)));
        finish(controller.load());
        if (controller.recordCount() != recordCount)
            throw std::runtime_error("the records did not load");

        TileSource::Options options;
        options.urlTemplate = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        options.diskCacheDirectory.clear();
        m_tiles = std::make_unique<TileSource>(&m_network, options);
        for (int z = 15; z <= 16; ++z) {
            const TileKey middle = mercator::tileContaining({base.lat(), base.lng()}, z);
            for (int dx = -6; dx <= 6; ++dx)
                for (int dy = -4; dy <= 4; ++dy)
                    m_tiles->insertImage({z, middle.x + dx, middle.y + dy},
                                         benchTile(z, middle.x + dx, middle.y + dy));
        }

        // Before the view, so that this runs first on every notification.
        QObject::connect(&controller, &NoonstrideController::changed, [this] { sinceNotified.restart(); });
        view.resize(1200, 820);
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlEngine::setObjectOwnership(&controller, QQmlEngine::CppOwnership);
        QQmlEngine::setObjectOwnership(&m_session.auth(), QQmlEngine::CppOwnership);
        QQmlEngine::setObjectOwnership(m_tiles.get(), QQmlEngine::CppOwnership);
        view.setInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(&controller)},
                                   {QStringLiteral("authService"), QVariant::fromValue(&m_session.auth())},
                                   {QStringLiteral("tileSource"), QVariant::fromValue(m_tiles.get())}});
        m_session.start();
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Noonstride/AppRoot.qml")));
        view.show();
        if (!QTest::qWaitFor([this] { return item(QStringLiteral("home")) != nullptr; }, 30000))
            throw std::runtime_error("the home screen did not show");
        frame();
    }
    ~HomeScreen() { view.setSource(QUrl()); }

    QQuickItem *item(const QString &name) const
    {
        return view.rootObject() ? view.rootObject()->findChild<QQuickItem *>(name) : nullptr;
    }
    void showTab(int index)
    {
        item(QStringLiteral("home"))->setProperty("selectedTab", index);
        frame();
    }
    // Asks for the next frame and waits until it has been swapped; gives the time in milliseconds.
    double frame()
    {
        ThreadClock timer;
        QEventLoop loop;
        const QMetaObject::Connection swapped =
            QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        view.update();
        loop.exec();
        QObject::disconnect(swapped);
        return millisecondsSince(timer);
    }
    // Polishes, synchronises and draws the whole window anew; gives the time in milliseconds.
    double fullRepaint()
    {
        ThreadClock timer;
        benchmark::DoNotOptimize(view.grabWindow());
        return millisecondsSince(timer);
    }

private:
    MemoryStore m_store;
    PersistenceService m_persistence{m_store};
    NoAssets m_assets;
    LocalConfigService m_config{m_assets, LocalConfigService::Defaults{}};
    QNetworkAccessManager m_network;
    std::unique_ptr<TileSource> m_tiles;
    SignedInSession m_session;

public:
    NoonstrideController controller{{
        .configService = m_config,
        .persistence = m_persistence,
        .preferences = m_store,
        .makeSearchService = [](const SearchConfig &) { return std::unique_ptr<PlaceSearchService>(); },
        .dataFolder = QString(),
    }};
    QQuickView view;
    // Restarted at the start of each of the controller's notifications.
    ThreadClock sinceNotified;
};

HomeScreen &homeScreen()
{
    static HomeScreen screen;
    return screen;
}

void reportGoal(benchmark::State &state, const char *name, double value, double goal)
{
    state.counters[name] = value;
    state.counters["goal_ms"] = goal;
    state.SetLabel(value < goal ? "within goal" : "OVER GOAL");
}

// A chip of the Records tab: the controller sorts anew, the tab shows the new order.
void BM_RecordsSortChangeToFrame(benchmark::State &state)
{
    HomeScreen &screen = homeScreen();
    screen.showTab(3);
    QQuickItem *list = screen.item(QStringLiteral("recordsTab"));
    list->setProperty("contentY", list->property("originY"));
    screen.frame();
    int sort = int(screen.controller.sort());
    std::vector<double> sorts;
    // The tab's update on the notification (its own sort included), before the frame.
    std::vector<double> updates;
    std::vector<double> beyond;
    for (auto _ : state) {
        sort = (sort + 1) % 3;
        ThreadClock timer;
        benchmark::DoNotOptimize(screen.controller.sortedRecordsFor(RecordSort(sort)));
        const double sortMs = millisecondsSince(timer);

        timer.restart();
        screen.controller.updateSort(RecordSort(sort));
        updates.push_back(millisecondsSince(timer));
        screen.frame();
        const double frameMs = millisecondsSince(timer);
        state.SetIterationTime(frameMs / 1e3);
        sorts.push_back(sortMs);
        beyond.push_back(frameMs - sortMs);
    }
    state.counters["controller_sort_ms"] = percentile(sorts, 0.5);
    state.counters["update_ms"] = percentile(updates, 0.5);
    state.counters["beyond_sort_median_ms"] = percentile(beyond, 0.5);
    reportGoal(state, "beyond_sort_max_ms", *std::max_element(beyond.begin(), beyond.end()), frameGoalMs);
}
BENCHMARK(BM_RecordsSortChangeToFrame)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Scrolling the history down at a steady fast pace, a frame per step, from the top.
void BM_RecordsHistoryScrollFrames(benchmark::State &state)
{
    HomeScreen &screen = homeScreen();
    screen.controller.updateSort(RecordSort::latest);
    screen.showTab(3);
    QQuickItem *list = screen.item(QStringLiteral("recordsTab"));
    list->setProperty("contentY", list->property("originY"));
    screen.frame();
    std::vector<double> frames;
    for (auto _ : state) {
        list->setProperty("contentY", list->property("contentY").toDouble() + scrollStepPx);
        const double frameMs = screen.frame();
        state.SetIterationTime(frameMs / 1e3);
        frames.push_back(frameMs);
    }
    state.counters["full_repaint_ms"] = screen.fullRepaint();
    state.counters["rows_passed"] = list->property("contentY").toDouble() / 300.0;
    state.counters["median_frame_ms"] = percentile(frames, 0.5);
    state.counters["max_frame_ms"] = *std::max_element(frames.begin(), frames.end());
    reportGoal(state, "p95_frame_ms", percentile(frames, 0.95), frameGoalMs);
}
BENCHMARK(BM_RecordsHistoryScrollFrames)->UseManualTime()->Iterations(900)->Unit(benchmark::kMillisecond);

// Dragging the scroll bar: each frame lands somewhere else in the ten thousand rows.
void BM_RecordsHistoryJumpFrames(benchmark::State &state)
{
    HomeScreen &screen = homeScreen();
    screen.showTab(3);
    QQuickItem *list = screen.item(QStringLiteral("recordsTab"));
    std::vector<double> frames;
    int step = 0;
    for (auto _ : state) {
        const double extent = list->property("contentHeight").toDouble() - list->height();
        const double position = extent * double((step++ * 7919) % 1000) / 1000.0;
        list->setProperty("contentY", list->property("originY").toDouble() + position);
        const double frameMs = screen.frame();
        state.SetIterationTime(frameMs / 1e3);
        frames.push_back(frameMs);
    }
    state.counters["median_frame_ms"] = percentile(frames, 0.5);
    state.counters["p95_frame_ms"] = percentile(frames, 0.95);
    state.counters["max_frame_ms"] = *std::max_element(frames.begin(), frames.end());
}
BENCHMARK(BM_RecordsHistoryJumpFrames)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// The Map tab after a new list of records: its state groups and ranks the places (timed from the
// controller's notification to the end of the tab's own update, less the grouping alone), then a frame.
struct MapUpdate
{
    // The other tabs' own updates on the same notification (the Records tab sorts its history anew).
    std::vector<double> otherTabs;
    std::vector<double> grouping;
    std::vector<double> ranking;
    std::vector<double> frame;
    std::vector<double> beyondGrouping;
};

class MapTabProbe
{
public:
    explicit MapTabProbe(HomeScreen &screen) : m_screen(screen)
    {
        screen.showTab(2);
        m_state = screen.item(QStringLiteral("mapTab"))->findChild<MapTabState *>();
        if (!m_state)
            throw std::runtime_error("no Map tab state");
        // The tab's state listens to the controller again, last, right after a clock that starts its
        // update; what the other tabs do with the same notification comes before it.
        m_state->setController(nullptr);
        QObject::connect(&screen.controller, &NoonstrideController::changed, [this] {
            m_otherTabsEnd = m_screen.sinceNotified.nsecsElapsed();
            m_sinceUpdateStart.restart();
        });
        m_state->setController(&screen.controller);
        QObject::connect(m_state, &MapTabState::updated,
                         [this] { m_updateEnd = m_sinceUpdateStart.nsecsElapsed(); });
        screen.frame();
    }

    // Runs `change` (which makes the controller publish a new list) and measures the tab's part.
    template<typename Change> void measure(MapUpdate &update, Change &&change)
    {
        m_updateEnd = -1;
        change();
        if (m_updateEnd < 0)
            throw std::runtime_error("the Map tab did not update");
        ThreadClock grouping;
        benchmark::DoNotOptimize(
            buildMapEntries(m_screen.controller.records(), m_screen.controller.baseLocation()->id()));
        const double groupingMs = millisecondsSince(grouping);
        const double rankingMs = double(m_updateEnd) / 1e6 - groupingMs;
        const double frameMs = m_screen.frame();
        update.otherTabs.push_back(double(m_otherTabsEnd) / 1e6);
        update.grouping.push_back(groupingMs);
        update.ranking.push_back(rankingMs);
        update.frame.push_back(frameMs);
        update.beyondGrouping.push_back(rankingMs + frameMs);
    }

    MapTabState *state() const { return m_state; }

private:
    HomeScreen &m_screen;
    MapTabState *m_state = nullptr;
    ThreadClock m_sinceUpdateStart;
    qint64 m_otherTabsEnd = 0;
    qint64 m_updateEnd = -1;
};

MapTabProbe &mapTabProbe()
{
    static MapTabProbe probe(homeScreen());
    return probe;
}

void reportMap(benchmark::State &state, const MapUpdate &update)
{
    state.counters["full_repaint_ms"] = homeScreen().fullRepaint();
    state.counters["other_tabs_ms"] = percentile(update.otherTabs, 0.5);
    state.counters["grouping_ms"] = percentile(update.grouping, 0.5);
    state.counters["ranking_ms"] = percentile(update.ranking, 0.5);
    state.counters["frame_ms"] = percentile(update.frame, 0.5);
    state.counters["beyond_grouping_median_ms"] = percentile(update.beyondGrouping, 0.5);
    reportGoal(state, "beyond_grouping_max_ms",
               *std::max_element(update.beyondGrouping.begin(), update.beyondGrouping.end()), mapGoalMs);
}

// The first time the Map tab is shown: the map's 500 pins and the radar's 500 dots are built.
void BM_MapTabFirstShow500Places(benchmark::State &state)
{
    HomeScreen &screen = homeScreen();
    screen.showTab(0);
    for (auto _ : state) {
        ThreadClock timer;
        mapTabProbe();
        const double shownMs = millisecondsSince(timer);
        state.SetIterationTime(shownMs / 1e3);
        state.counters["first_show_ms"] = shownMs;
        state.counters["places"] = mapTabProbe().state()->placeCount();
    }
}
// A frame of the Map tab with nothing changed: what the renderer spends walking the scene (500 radar dots,
// the pins on the map, the ranking rows) before it finds nothing to draw; every other frame pays it too.
void BM_MapTabFrameWithNothingChanged(benchmark::State &state)
{
    HomeScreen &screen = homeScreen();
    mapTabProbe();
    for (auto _ : state)
        screen.frame();
}
BENCHMARK(BM_MapTabFrameWithNothingChanged)->Iterations(400)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MapTabFirstShow500Places)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A record of the selected place edited (its memo): every place stays where it was.
void BM_MapTabRecordEdited500Places(benchmark::State &state)
{
    HomeScreen &screen = homeScreen();
    MapTabProbe &probe = mapTabProbe();
    screen.showTab(2);
    MapUpdate update;
    int edit = 0;
    for (auto _ : state) {
        const LunchChallengeRecord latest = probe.state()->selectedEntry()->latestRecord;
        const Place visited = probe.state()->selectedEntry()->place;
        probe.measure(update, [&] {
            finish(screen.controller.saveRecord({.place = visited,
                                                 .visitedAt = latest.visitedAt(),
                                                 .timeLimitMinutes = latest.timeLimitMinutes(),
                                                 .dineType = latest.dineType(),
                                                 .menu = latest.menu(),
                                                 .price = latest.price(),
                                                 .paymentMethod = latest.paymentMethod(),
                                                 .memo = QStringLiteral("メモ %1").arg(++edit),
                                                 .routeDistanceMeters = latest.routeDistanceMeters(),
                                                 .recordId = latest.id()}));
        });
        state.SetIterationTime(update.beyondGrouping.back() / 1e3);
    }
    reportMap(state, update);
}
BENCHMARK(BM_MapTabRecordEdited500Places)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// A visit added to a place in the middle of the ranking, then deleted again: the ranking changes order
// and the map and the radar get a new list of places.
void BM_MapTabVisitAddedOrDeleted500Places(benchmark::State &state)
{
    HomeScreen &screen = homeScreen();
    MapTabProbe &probe = mapTabProbe();
    screen.showTab(2);
    MapUpdate update;
    std::optional<QString> added;
    for (auto _ : state) {
        if (!added) {
            const SharedPlaceEntry middle = probe.state()->entries().at(probe.state()->entries().size() / 2);
            probe.measure(update, [&] {
                finish(screen.controller.saveRecord({.place = middle.place,
                                                     .visitedAt = middle.latestVisitedAt,
                                                     .timeLimitMinutes = 60,
                                                     .menu = QStringLiteral("日替わり定食")}));
            });
            added = screen.controller.records().first().id();
        } else {
            probe.measure(update, [&] { finish(screen.controller.deleteRecord(*added)); });
            added.reset();
        }
        state.SetIterationTime(update.beyondGrouping.back() / 1e3);
    }
    reportMap(state, update);
}
BENCHMARK(BM_MapTabVisitAddedOrDeleted500Places)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// Picking another place: the selection moves on the ranking, the map and the radar, the camera moves.
void BM_MapTabSelectPlaceToFrame(benchmark::State &state)
{
    HomeScreen &screen = homeScreen();
    MapTabProbe &probe = mapTabProbe();
    screen.showTab(2);
    std::vector<double> frames;
    std::vector<double> selections;
    int pick = 0;
    for (auto _ : state) {
        const QList<SharedPlaceEntry> &entries = probe.state()->entries();
        ThreadClock timer;
        probe.state()->select(entries.at((pick++ * 37) % entries.size()).place.id());
        selections.push_back(millisecondsSince(timer));
        screen.frame();
        const double frameMs = millisecondsSince(timer);
        state.SetIterationTime(frameMs / 1e3);
        frames.push_back(frameMs);
    }
    state.counters["select_ms"] = percentile(selections, 0.5);
    state.counters["median_ms"] = percentile(frames, 0.5);
    reportGoal(state, "max_ms", *std::max_element(frames.begin(), frames.end()), mapGoalMs);
}
BENCHMARK(BM_MapTabSelectPlaceToFrame)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace noonstride::bench

int main(int argc, char **argv)
{
    // A frame asked for is made at once rather than after the platform's idle time (5 ms by default).
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    // The software renderer unless asked otherwise: the same on every machine, and the slowest case.
    if (qEnvironmentVariableIsEmpty("NOONSTRIDE_BENCH_GPU"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
