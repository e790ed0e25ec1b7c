// The controller with 10,000 stored records: saveRecord and recalculateScores against the floor of
// encoding and writing the same lists once, and the read-only record views the Records tab calls on every
// rebuild (goal: well under a 16 ms frame).
//
// The store is in memory, so the figures are the controller's own CPU cost; the file store's sync to disk
// comes on top of both the operation and the floor alike.

#include "controller/noonstride_controller.h"
#include "memory_platform.h"
#include "services/config/local_config_service.h"
#include "services/store/persistence_service.h"
#include "services/store/preferences_store.h"

#include <QCoreApplication>
#include <QMap>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

using namespace noonstride;
using noonstride::bench::MemoryStore;
using noonstride::bench::NoAssets;

namespace {

constexpr int recordCount = 10'000;
constexpr int placeCount = 500;

// Coroutines need an application object; created once for the whole run.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "controller_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

template<typename T> QCoro::Task<> settle(QCoro::Task<T> task, std::exception_ptr *failure, bool *done)
{
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}

// Every store here completes at once, so the operation has finished when its task returns.
template<typename T> void finish(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    bool done = false;
    settle(std::move(task), &failure, &done);
    if (failure)
        std::rethrow_exception(failure);
    if (!done)
        std::abort();
}

Place benchPlace(int i)
{
    return Place({.id = QStringLiteral("yahoo-%1").arg(i),
                  .provider = QStringLiteral("yahoo"),
                  .providerPlaceId = QStringLiteral("gid-%1").arg(i),
                  .name = QStringLiteral("ランチの店 %1").arg(i),
                  .lat = 35.68 + (i % 100) * 0.0003,
                  .lng = 139.69 + (i / 100) * 0.0004,
                  .address = QStringLiteral("東京都新宿区西新宿%1-%2").arg(i % 8 + 1).arg(i % 30 + 1),
                  .buildingName = QStringLiteral("新宿ビル %1").arg(i % 40),
                  .floorLabel = QStringLiteral("%1F").arg(i % 12 + 1),
                  .floorNumber = i % 12 + 1,
                  .entranceFloorLabel = QStringLiteral("1F"),
                  .entranceFloorNumber = 1,
                  .hasElevator = i % 3 != 0,
                  .category = QStringLiteral("和食"),
                  .rawPayload = QStringLiteral(R"({"Id":"%1","Name":"ランチの店"})").arg(i)});
}

BaseLocation benchBase()
{
    return BaseLocation({.id = QStringLiteral("1767323400123"),
                         .name = QStringLiteral("本社"),
                         .lat = 35.68968,
                         .lng = 139.69173,
                         .floorLabel = QStringLiteral("12F"),
                         .floorNumber = 12,
                         .entryFloorLabel = QStringLiteral("1F"),
                         .entryFloorNumber = 1,
                         .hasElevator = true});
}

QList<Place> benchPlaces()
{
    QList<Place> places;
    for (int i = 0; i < placeCount; ++i)
        places.append(benchPlace(i));
    return places;
}

QList<LunchChallengeRecord> benchRecords(const QList<Place> &places)
{
    QList<LunchChallengeRecord> records;
    for (int i = 0; i < recordCount; ++i) {
        const Place &visited = places[(i * 7919) % placeCount];
        records.append(LunchChallengeRecord({
            .id = QString::number(1'700'000'000'000'000LL + i),
            .baseLocationId = QStringLiteral("1767323400123"),
            .placeId = visited.id(),
            .placeSnapshot = visited.toJson(),
            .visitedAt = PreciseDateTime::fromDateTime(QDate(2024, 1, 1).addDays(i % 700), 11 + i % 3, i % 60,
                                                       0, (i * 37) % 1'000'000),
            .timeLimitMinutes = 60,
            .dineType = i % 4 == 0 ? DineType::takeout : DineType::dineIn,
            .menu = QStringLiteral("日替わり定食"),
            .price = 900 + i % 500,
            .paymentMethod = QStringLiteral("現金"),
            .straightLineDistanceMeters = 100.0 + (i % 997) * 1.5,
            .routeDistanceMeters = 150.0 + (i % 991) * 1.75,
            .baseVerticalFloors = 11,
            .placeVerticalFloors = i % 5,
            .difficultyScore = 300.0 + (i % 983) * 2.25,
            .scoreVersion = i % 10 == 0 ? 1 : 2,
        }));
    }
    return records;
}

// A loaded controller over an in-memory store holding 10,000 records.
struct World
{
    MemoryStore store;
    PersistenceService persistence{store};
    NoAssets assets;
    LocalConfigService configService{assets, LocalConfigService::Defaults{}};
    NoonstrideController controller{{
        .configService = configService,
        .persistence = persistence,
        .preferences = store,
        .makeSearchService = [](const SearchConfig &) { return std::unique_ptr<PlaceSearchService>(); },
        .dataFolder = QString(),
    }};

    World()
    {
        ensureApplication();
        const QList<Place> places = benchPlaces();
        store.values.insert(QString::fromLatin1(PersistenceService::baseLocationKey),
                            PersistenceService::encodeBaseLocation(benchBase()));
        store.values.insert(QString::fromLatin1(PersistenceService::placesKey),
                            PersistenceService::encodePlaces(places));
        store.values.insert(QString::fromLatin1(PersistenceService::recordsKey),
                            PersistenceService::encodeRecords(benchRecords(places)));
        finish(controller.load());
    }
};

World &sharedWorld()
{
    static World world;
    return world;
}

// Floor: encoding and storing the places and records lists once, as every saveRecord must.
void BM_ControllerFloor_WritePlacesAndRecords(benchmark::State &state)
{
    World &world = sharedWorld();
    const QList<Place> places = world.controller.places();
    const QList<LunchChallengeRecord> records = world.controller.records();
    for (auto _ : state) {
        finish(world.persistence.savePlaces(places));
        finish(world.persistence.saveRecords(records));
    }
    state.SetBytesProcessed(state.iterations() * (PersistenceService::encodePlaces(places).size() +
                                                  PersistenceService::encodeRecords(records).size()));
}
BENCHMARK(BM_ControllerFloor_WritePlacesAndRecords)->Unit(benchmark::kMillisecond);

// Floor: writing the records list once (recalculateScores writes only this).
void BM_ControllerFloor_WriteRecords(benchmark::State &state)
{
    World &world = sharedWorld();
    const QList<LunchChallengeRecord> records = world.controller.records();
    for (auto _ : state)
        finish(world.persistence.saveRecords(records));
}
BENCHMARK(BM_ControllerFloor_WriteRecords)->Unit(benchmark::kMillisecond);

// Floor: parsing the stored records, as load does once.
void BM_ControllerFloor_ParseRecords(benchmark::State &state)
{
    World &world = sharedWorld();
    const QByteArray text = world.store.values.value(QString::fromLatin1(PersistenceService::recordsKey));
    for (auto _ : state)
        benchmark::DoNotOptimize(PersistenceService::decodeRecords(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ControllerFloor_ParseRecords)->Unit(benchmark::kMillisecond);

// Floor of every view that returns records: copying the 10,000 records into a new list (each record
// carries its own copy of its place snapshot).
void BM_ControllerFloor_CopyRecords(benchmark::State &state)
{
    World &world = sharedWorld();
    const QList<LunchChallengeRecord> records = world.controller.records();
    for (auto _ : state) {
        QList<LunchChallengeRecord> copy;
        copy.reserve(records.size());
        for (const LunchChallengeRecord &record : records)
            copy.append(record);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ControllerFloor_CopyRecords)->Unit(benchmark::kMillisecond);

void BM_ControllerSaveRecord(benchmark::State &state)
{
    World world;
    qint64 n = 0;
    for (auto _ : state) {
        // A place already stored under another identity: the upsert scans the list and renames it.
        const Place refound = benchPlace(int(n % placeCount)).copyWith(QStringLiteral("yahoo-new-%1").arg(n));
        finish(world.controller.saveRecord(
            {.place = refound,
             .visitedAt = PreciseDateTime::fromDateTime(QDate(2026, 1, 5), 12, 0, 0, 0),
             .timeLimitMinutes = 60,
             .routeDistanceMeters = 420.0}));
        ++n;
    }
}
BENCHMARK(BM_ControllerSaveRecord)->Unit(benchmark::kMillisecond);

void BM_ControllerRecalculateScores(benchmark::State &state)
{
    World world;
    for (auto _ : state)
        finish(world.controller.recalculateScores());
}
BENCHMARK(BM_ControllerRecalculateScores)->Unit(benchmark::kMillisecond);

void BM_ControllerSortedRecords(benchmark::State &state)
{
    World &world = sharedWorld();
    const auto sort = NoonstrideController::RecordSort(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(world.controller.sortedRecordsFor(sort));
}
BENCHMARK(BM_ControllerSortedRecords)
    ->Arg(int(RecordSort::latest))
    ->Arg(int(RecordSort::distance))
    ->Arg(int(RecordSort::difficulty))
    ->Unit(benchmark::kMillisecond);

void BM_ControllerMostVisitedPlace(benchmark::State &state)
{
    World &world = sharedWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(world.controller.mostVisitedPlace());
}
BENCHMARK(BM_ControllerMostVisitedPlace)->Unit(benchmark::kMillisecond);

// The remaining views the Records tab reads on every rebuild.
void BM_ControllerBestRecordsAndOutdatedCount(benchmark::State &state)
{
    World &world = sharedWorld();
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.controller.bestDistanceRecord());
        benchmark::DoNotOptimize(world.controller.bestDifficultyRecord());
        benchmark::DoNotOptimize(world.controller.outdatedScoreCount());
    }
}
BENCHMARK(BM_ControllerBestRecordsAndOutdatedCount)->Unit(benchmark::kMillisecond);

} // namespace
