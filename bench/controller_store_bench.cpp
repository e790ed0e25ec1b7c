// The controller over the real file store with 10,000 realistic records: saveRecord (which writes the
// places and then the records) and recalculateScores (which writes the records), each beside the floor of
// writing the same bytes once with fsync, measured in the same run (goal for saveRecord: at most 2x).

#include "bench_data.h"
#include "controller/noonstride_controller.h"
#include "floor_summary.h"
#include "memory_platform.h"
#include "services/config/local_config_service.h"
#include "services/store/file_preferences_store.h"
#include "services/store/persistence_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <stdexcept>

using namespace noonstride;
using noonstride::bench::NoAssets;

namespace {

constexpr int recordCount = 10'000;
constexpr int placeCount = 500;
constexpr double saveGoal = 2.0;
constexpr double noGoal = 0.0;

// A controller loaded from a file store in a fresh temporary directory.
struct FileWorld
{
    QTemporaryDir directory;
    FilePreferencesStore store{directory.filePath(QStringLiteral("preferences"))};
    PersistenceService persistence{store};
    NoAssets assets;
    LocalConfigService configService{assets, LocalConfigService::Defaults{}};
    NoonstrideController controller{{
        .configService = configService,
        .persistence = persistence,
        .preferences = store,
        .makeSearchService = [](const SearchConfig &) { return std::unique_ptr<PlaceSearchService>(); },
        .dataFolder = directory.path(),
    }};
    std::string floorPath = directory.filePath(QStringLiteral("floor.json")).toStdString();

    FileWorld()
    {
        if (!directory.isValid())
            throw std::runtime_error("cannot create a temporary directory");
        const BaseLocation base = bench::realisticBase();
        const QList<Place> places = bench::realisticPlaces(placeCount);
        QCoro::waitFor(persistence.saveBaseLocation(base));
        QCoro::waitFor(persistence.savePlaces(places));
        QCoro::waitFor(persistence.saveRecords(bench::realisticRecords(recordCount, places, base)));
        QCoro::waitFor(controller.load());
    }

    // The text the store holds under `key`, read outside the timed part.
    QByteArray stored(const char *key) const
    {
        QFile file(store.filePath(QString::fromLatin1(key)));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the stored text");
        return file.readAll();
    }
};

void BM_ControllerSaveRecordToFile(benchmark::State &state)
{
    FileWorld world;
    const auto save = [&world](int n) {
        // A place found again under another identity: the upsert scans the list and renames it.
        const Place refound =
            bench::realisticPlace(n % placeCount).copyWith(QStringLiteral("yahoo-again-%1").arg(n));
        return world.controller.saveRecord(
            {.place = refound,
             .visitedAt = PreciseDateTime::fromDateTime(QDate(2026, 7, 1), 12, 5, 0, n),
             .timeLimitMinutes = 60,
             .menu = QStringLiteral("日替わり定食"),
             .price = 950,
             .paymentMethod = QStringLiteral("PayPay"),
             .routeDistanceMeters = 420.0});
    };
    // The first save after a load writes every record's text for the first time (BM_SaveRecordsAfterLoad
    // measures that); the figures here are for the saves that follow.
    QCoro::waitFor(save(0));
    int n = 1;
    {
        bench::FloorTimer timer(state, saveGoal);
        for (auto _ : state) {
            timer.operation([&] { QCoro::waitFor(save(n)); });
            // The same bytes, written once: the places, then the records.
            const QByteArray places = world.stored(PersistenceService::placesKey);
            const QByteArray records = world.stored(PersistenceService::recordsKey);
            timer.floor([&] {
                bench::writeOnceWithFsync(world.floorPath, places);
                bench::writeOnceWithFsync(world.floorPath, records);
            });
            ++n;
        }
    }
}
BENCHMARK(BM_ControllerSaveRecordToFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every record is rebuilt, so none has its text yet when the list is written.
void BM_ControllerRecalculateScoresToFile(benchmark::State &state)
{
    FileWorld world;
    {
        bench::FloorTimer timer(state, noGoal);
        for (auto _ : state) {
            timer.operation([&] { QCoro::waitFor(world.controller.recalculateScores()); });
            const QByteArray records = world.stored(PersistenceService::recordsKey);
            timer.floor([&] { bench::writeOnceWithFsync(world.floorPath, records); });
        }
    }
}
BENCHMARK(BM_ControllerRecalculateScoresToFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
