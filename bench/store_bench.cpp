// The local store with 1,000 and 10,000 realistic records, through the real file store and the
// persistence service, each beside its floor measured in the same run:
// - saving against writing the same encoded bytes once with open/write/fsync/close (goal: at most 2x),
//   both again (records keep their text once written) and after a load, right away (the loaded records'
//   text still being prepared in the background) and once that preparation is done;
// - loading against reading that file and parsing it with the JSON library alone (goal: at most 1.5x).

#include "bench_data.h"
#include "floor_summary.h"
#include "services/store/file_preferences_store.h"
#include "services/store/persistence_service.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace noonstride;

namespace {

constexpr double saveGoal = 2.0;
constexpr double loadGoal = 1.5;

// A store in a fresh temporary directory holding `count` records (and a place per twenty records).
struct StoredRecords
{
    QTemporaryDir directory;
    FilePreferencesStore store{directory.filePath(QStringLiteral("preferences"))};
    PersistenceService persistence{store};
    QList<LunchChallengeRecord> records;
    QByteArray text;
    std::string floorPath = directory.filePath(QStringLiteral("floor.json")).toStdString();

    explicit StoredRecords(int count)
    {
        if (!directory.isValid())
            throw std::runtime_error("cannot create a temporary directory");
        const BaseLocation base = bench::realisticBase();
        records = bench::realisticRecords(count, bench::realisticPlaces(std::max(count / 20, 50)), base);
        text = PersistenceService::encodeRecords(records);
        // The store writes records straight to text; it must be the library's dump of their objects.
        Json objects = Json::array();
        for (const LunchChallengeRecord &record : records)
            objects.push_back(record.toJson());
        if (text != QByteArray::fromStdString(objects.dump()))
            throw std::runtime_error("the encoded records differ from the dump of their JSON objects");
        QCoro::waitFor(persistence.saveRecords(records));
        bench::writeOnceWithFsync(floorPath, text);
    }
};

void BM_SaveRecords(benchmark::State &state)
{
    StoredRecords stored(int(state.range(0)));
    {
        bench::FloorTimer timer(state, saveGoal);
        for (auto _ : state) {
            timer.operation([&] { QCoro::waitFor(stored.persistence.saveRecords(stored.records)); });
            timer.floor([&] { bench::writeOnceWithFsync(stored.floorPath, stored.text); });
        }
    }
    state.SetBytesProcessed(state.iterations() * stored.text.size());
}
BENCHMARK(BM_SaveRecords)->Arg(1'000)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first save after a start: a new persistence service (as the program makes one per run) loads the
// records and saves them. Right after the load (the worst case: the loaded records' text is still being
// prepared in the background), and once that preparation is done (the usual case: a user takes longer to
// fill in a visit than the preparation takes).
void saveAfterLoad(benchmark::State &state, bool waitForPreparation)
{
    StoredRecords stored(int(state.range(0)));
    {
        bench::FloorTimer timer(state, saveGoal);
        for (auto _ : state) {
            PersistenceService started(stored.store);
            const QList<LunchChallengeRecord> loaded = QCoro::waitFor(started.loadRecords());
            if (waitForPreparation)
                started.waitForPreparedRecords();
            timer.operation([&] { QCoro::waitFor(started.saveRecords(loaded)); });
            started.waitForPreparedRecords();
            timer.floor([&] { bench::writeOnceWithFsync(stored.floorPath, stored.text); });
        }
    }
    state.SetBytesProcessed(state.iterations() * stored.text.size());
}

void BM_SaveRecordsRightAfterLoad(benchmark::State &state)
{
    saveAfterLoad(state, false);
}
BENCHMARK(BM_SaveRecordsRightAfterLoad)
    ->Arg(1'000)
    ->Arg(10'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SaveRecordsAfterLoadPrepared(benchmark::State &state)
{
    saveAfterLoad(state, true);
}
BENCHMARK(BM_SaveRecordsAfterLoadPrepared)
    ->Arg(1'000)
    ->Arg(10'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LoadRecords(benchmark::State &state)
{
    StoredRecords stored(int(state.range(0)));
    {
        bench::FloorTimer timer(state, loadGoal);
        for (auto _ : state) {
            // Both results are dropped outside the timed parts: freeing them is no part of a load.
            QList<LunchChallengeRecord> loaded;
            timer.operation([&] { loaded = QCoro::waitFor(stored.persistence.loadRecords()); });
            // The text preparation that follows a load runs in idle time, not during the floor.
            stored.persistence.waitForPreparedRecords();
            if (loaded.size() != stored.records.size())
                state.SkipWithError("the store gave back another number of records");
            Json parsed;
            timer.floor([&] { parsed = bench::readAndParse(stored.floorPath); });
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetBytesProcessed(state.iterations() * stored.text.size());
}
BENCHMARK(BM_LoadRecords)->Arg(1'000)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The two halves of a first save, for finding where its time goes: encoding records not written before,
// and the file store writing the encoded text (temporary file, sync, rename, directory sync).
void BM_SaveRecordsEncodeOnly(benchmark::State &state)
{
    StoredRecords stored(int(state.range(0)));
    std::optional<QList<LunchChallengeRecord>> loaded;
    for (auto _ : state) {
        state.PauseTiming();
        loaded.reset();
        loaded = PersistenceService::decodeRecords(stored.text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(PersistenceService::encodeRecords(*loaded));
    }
    state.SetBytesProcessed(state.iterations() * stored.text.size());
}
BENCHMARK(BM_SaveRecordsEncodeOnly)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_SaveRecordsStoreWriteOnly(benchmark::State &state)
{
    StoredRecords stored(int(state.range(0)));
    {
        bench::FloorTimer timer(state, saveGoal);
        for (auto _ : state) {
            timer.operation(
                [&] { QCoro::waitFor(stored.store.writeText(QStringLiteral("records"), stored.text)); });
            timer.floor([&] { bench::writeOnceWithFsync(stored.floorPath, stored.text); });
        }
    }
}
BENCHMARK(BM_SaveRecordsStoreWriteOnly)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
