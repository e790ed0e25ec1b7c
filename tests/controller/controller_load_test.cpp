// Loading: the configuration and the stored data, the two notifications, a failed load with its
// message, retrying, resetting the stored data behind a backup, and a restart over the real file store.

#include "controller_harness.h"
#include "services/store/file_preferences_store.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace noonstride;
using namespace noonstride::test;

namespace {

// Shared place fixture. Its id and base are the ones passed to deleteRecordsForPlace in the
// refused-change list below, so that change would touch data that really exists.
const Place soba = place("yahoo-s1", "Skyline Soba", 35.6914, 139.6941);
// Each change attempted after a failed load must be rejected with a message starting with this
// text. Only the prefix is checked, so the rest of the message may name the operation or the
// cause.
const QString refusedPrefix = QStringLiteral("The stored data could not be loaded");

// Lists backups in name order. A collision suffix such as "-2" sorts before the plain name because
// '-' comes before '.', which is the order the second-reset check expects.
QStringList backupFiles(const QString &folder)
{
    return QDir(folder).entryList({"noonstride-backup-*.json"}, QDir::Files, QDir::Name);
}

// Reads a whole file and parses it as JSON. A failed open is recorded with the path as a non-fatal
// expectation, so the test does not stop there.
Json readJsonFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray text = file.readAll();
    return Json::parse(text.constData(), text.constData() + text.size());
}

} // namespace

// Covers the defaults before load, how the two configuration files combine into one search
// configuration, the stored data read back, and the loading flag at each notification.
TEST(Load, AppliesTheConfigurationThenReadsTheStoredDataWithTwoNotifications)
{
    ControllerHarness h;
    // The key comes from the .env file and the proxy base URL from the .vars file. Both end up in
    // the single SearchConfig checked after load.
    h.assets.files.insert("assets/config/.env", "PLACE_SEARCH_PROVIDER=yahoo\nYAHOO_API_KEY=env-key\n");
    h.assets.files.insert("assets/config/.vars",
                          "YAHOO_PROXY_BASE_URL=https://proxy.example/yahoo/localSearch\n");
    const LunchChallengeRecord r1 = storedRecord("r1", "base-1", soba);
    h.storeBase(officeBase());
    h.storePlaces({soba});
    h.storeRecords({r1});

    // The initial state, before anything is read.
    EXPECT_TRUE(h.controller.isLoading());
    // The configuration files are already in the bundle, yet the provider still reads "mock" and
    // the key is empty, so configuration is applied only by load().
    EXPECT_EQ(h.controller.placeSearchProvider(), "mock");
    EXPECT_EQ(h.controller.yahooApiKey(), "");
    EXPECT_FALSE(h.controller.hasBaseLocation());
    EXPECT_EQ(h.controller.sort(), RecordSort::latest);
    EXPECT_TRUE(h.controller.loadError().isNull());

    // Captures isLoading at each changed signal. The expected {true, false} means the first
    // notification comes while loading is still set and the second after it has cleared.
    QList<bool> loadingAtNotification;
    QObject::connect(&h.controller, &NoonstrideController::changed,
                     [&] { loadingAtNotification.append(h.controller.isLoading()); });
    run(h.controller.load());

    EXPECT_EQ(loadingAtNotification, QList<bool>({true, false}));
    EXPECT_EQ(h.searchConfigs,
              QList<SearchConfig>({{"yahoo", "env-key", "https://proxy.example/yahoo/localSearch"}}));
    EXPECT_EQ(h.controller.placeSearchProvider(), "yahoo");
    // Reading through the Qt property system shows the key is exposed under that property name
    // with the same value as the accessor.
    EXPECT_EQ(h.controller.property("yahooApiKey").toString(), "env-key");
    EXPECT_EQ(h.controller.baseLocation(), officeBase());
    EXPECT_EQ(h.controller.places(), QList<Place>({soba}));
    EXPECT_EQ(h.controller.records(), QList<LunchChallengeRecord>({r1}));
    EXPECT_EQ(h.controller.property("recordCount").toInt(), 1);
    EXPECT_TRUE(h.controller.loadError().isNull());
    // Loading only reads. An empty store log means load never writes back what it read.
    EXPECT_TRUE(h.store.log.isEmpty());

    // Without configuration files the built-in defaults apply.
    ControllerHarness fresh;
    run(fresh.controller.load());
    EXPECT_EQ(fresh.searchConfigs,
              QList<SearchConfig>({{"yahoo", "", "https://backend.invalid/yahoo/localSearch"}}));
    EXPECT_FALSE(fresh.controller.hasBaseLocation());
    EXPECT_TRUE(fresh.controller.records().isEmpty());
}

TEST(Load, AFailedLoadEndsWithItsMessageRefusesChangesAndCanBeRetried)
{
    struct Case
    {
        const char *name;
        std::function<void(ControllerHarness &)> breakIt;
        std::function<void(ControllerHarness &)> mendIt;
        QString expectedErrorPart;
        // A failure in the base location itself leaves no base. Failures in places or records come
        // after the base was assigned, so it stays set.
        bool baseRead; // assigned before the failure, and kept
        // This is 0 only when the configuration itself cannot be read. Configuration is applied
        // before any stored key is read, so every other case applies it once.
        int searchConfigsApplied;
    };
    const Case cases[] = {
        {"configuration unreadable", [](ControllerHarness &h) { h.assets.failManifest = true; },
         [](ControllerHarness &h) { h.assets.failManifest = false; }, "asset manifest is unreadable", false,
         0},
        {"base location not JSON",
         [](ControllerHarness &h) { h.store.values.insert("base_location", "{oops"); },
         [](ControllerHarness &h) { h.storeBase(officeBase()); }, "base_location", false, 1},
        {"places is JSON null", [](ControllerHarness &h) { h.store.values.insert("places", "null"); },
         [](ControllerHarness &h) { h.storePlaces({soba}); }, "places", true, 1},
        {"a record without its required keys",
         [](ControllerHarness &h) { h.store.values.insert("records", R"([{"id":"r1"}])"); },
         [](ControllerHarness &h) { h.storeRecords({storedRecord("r1", "base-1", soba)}); }, "records", true,
         1},
        {"store read failure", [](ControllerHarness &h) { h.store.failReads("records"); },
         [](ControllerHarness &h) { h.store.clearReadFailures(); }, "cannot read records", true, 1},
    };
    using Operation = std::function<QCoro::Task<>(NoonstrideController &)>;
    // These are six mutating operations covering records, the base location and scores. Each must
    // be refused after a failed load so that unreadable stored data is never overwritten.
    const std::vector<Operation> changes = {
        [](NoonstrideController &c) { return c.saveRecord({.place = soba, .visitedAt = localTime(2, 12)}); },
        [](NoonstrideController &c) { return c.saveBaseLocation({.name = "x", .lat = 35.0, .lng = 139.0}); },
        [](NoonstrideController &c) -> QCoro::Task<> { co_await c.deleteBaseLocation(); },
        [](NoonstrideController &c) { return c.deleteRecord("r1"); },
        [](NoonstrideController &c) -> QCoro::Task<> {
            // Calls whose tasks return a value, such as recalculateScores with its count, are
            // awaited inside a coroutine that drops the result so they fit the Task<> signature.
            co_await c.deleteRecordsForPlace("yahoo-s1", "base-1");
        },
        [](NoonstrideController &c) -> QCoro::Task<> { co_await c.recalculateScores(); },
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        h.storeBase(officeBase());
        h.storePlaces({soba});
        h.storeRecords({storedRecord("r1", "base-1", soba)});
        c.breakIt(h);
        // Snapshot of the raw stored values after the damage. It is compared after all the refused
        // changes to prove no key was written or removed.
        const auto storedBefore = h.store.values;

        const std::optional<QString> failure = failureOf(h.controller.load());
        ASSERT_TRUE(failure.has_value());
        EXPECT_FALSE(h.controller.isLoading());
        EXPECT_EQ(h.controller.loadError(), *failure);
        EXPECT_TRUE(failure->contains(c.expectedErrorPart)) << failure->toStdString();
        // Even a failed load sends exactly two notifications, one as it starts and one as it ends,
        // just as a successful load does.
        EXPECT_EQ(h.notifications, 2);
        EXPECT_EQ(h.controller.hasBaseLocation(), c.baseRead);
        EXPECT_EQ(h.searchConfigs.size(), c.searchConfigsApplied);
        // Records are empty after every failure, including failures in places or the configuration
        // that happen before records are read.
        EXPECT_TRUE(h.controller.records().isEmpty());

        // Nothing may overwrite the stored data that could not be read.
        for (const Operation &change : changes) {
            const std::optional<QString> refused = failureOf(change(h.controller));
            ASSERT_TRUE(refused.has_value());
            EXPECT_TRUE(refused->startsWith(refusedPrefix)) << refused->toStdString();
        }
        EXPECT_TRUE(h.store.log.isEmpty());
        EXPECT_EQ(h.store.values, storedBefore);
        EXPECT_EQ(h.notifications, 2);

        c.mendIt(h);
        // After the input is mended, retryLoad reads everything again. The count moving from 2 to
        // 4 shows each load attempt notifies twice.
        run(h.controller.retryLoad());
        EXPECT_TRUE(h.controller.loadError().isNull());
        EXPECT_FALSE(h.controller.isLoading());
        EXPECT_EQ(h.controller.baseLocation(), officeBase());
        EXPECT_EQ(idsOf(h.controller.records()), QStringList({"r1"}));
        EXPECT_EQ(h.notifications, 4);
        // The refusal is lifted after a good retry: recalculateScores succeeds and returns 1 for
        // the single stored record.
        EXPECT_EQ(run(h.controller.recalculateScores()), 1);
    }
}

TEST(ResetStoredData, CopiesEveryStoredTextIntoABackupBeforeRemovingTheKeys)
{
    ControllerHarness h;
    // The records text is unclosed JSON with bytes that are not valid UTF-8, so load fails on
    // records while the places text stays well formed.
    const QByteArray unreadableRecords("[{\"id\":\"r1\",\"memo\":\"\xff\xfe\"");
    const QByteArray places = PersistenceService::encodePlaces({soba});
    h.store.values.insert("records", unreadableRecords);
    h.store.values.insert("places", places);
    ASSERT_TRUE(failureOf(h.controller.load()).has_value());
    // Zeroed so that only the reset's own notifications are counted. A reset sends two, like a
    // load.
    h.notifications = 0;

    const QString backupPath = run(h.controller.resetStoredData());

    const QString dataFolder = h.dataDir.filePath("data");
    // The backup name carries a compact UTC stamp with microseconds taken from the harness clock,
    // and the same instant appears as createdAt inside the file.
    EXPECT_EQ(backupFiles(dataFolder), QStringList({"noonstride-backup-20260102T031000.123456Z.json"}));
    EXPECT_EQ(backupPath, dataFolder + "/noonstride-backup-20260102T031000.123456Z.json");
    const Json backup = readJsonFile(backupPath);
    EXPECT_EQ(backup["createdAt"], "2026-01-02T03:10:00.123456Z");
    // Not UTF-8: kept byte for byte in base64.
    EXPECT_EQ(QByteArray::fromBase64(
                  QByteArray::fromStdString(backup["values"]["records"]["base64"].get<std::string>())),
              unreadableRecords);
    // Valid UTF-8 text is stored as a plain string, non-UTF-8 text sits under a "base64" key, and
    // a key that was never stored becomes JSON null.
    EXPECT_EQ(QByteArray::fromStdString(backup["values"]["places"].get<std::string>()), places);
    EXPECT_TRUE(backup["values"]["base_location"].is_null());

    // Keys are removed only after the backup is written, in the order records, places,
    // base_location, even base_location which was never stored.
    EXPECT_EQ(h.store.log, QStringList({"remove records", "remove places", "remove base_location"}));
    EXPECT_TRUE(h.store.values.isEmpty());
    // After a reset the load error is cleared and the controller stands in an empty, loaded state
    // with no places.
    EXPECT_TRUE(h.controller.loadError().isNull());
    EXPECT_FALSE(h.controller.isLoading());
    EXPECT_TRUE(h.controller.places().isEmpty());
    EXPECT_EQ(h.notifications, 2);

    // A second reset at the same instant never replaces the first backup.
    h.store.values.insert("base_location", PersistenceService::encodeBaseLocation(officeBase()));
    // The pinned clock gives the same stamp again, so a "-2" suffix is added instead of
    // overwriting, and the first file's content stays unchanged.
    const QString secondPath = run(h.controller.resetStoredData());
    EXPECT_EQ(backupFiles(dataFolder), QStringList({"noonstride-backup-20260102T031000.123456Z-2.json",
                                                    "noonstride-backup-20260102T031000.123456Z.json"}));
    EXPECT_EQ(readJsonFile(backupPath), backup);
    EXPECT_EQ(
        QByteArray::fromStdString(readJsonFile(secondPath)["values"]["base_location"].get<std::string>()),
        PersistenceService::encodeBaseLocation(officeBase()));

    // Nothing stored: nothing to copy.
    EXPECT_EQ(run(h.controller.resetStoredData()), QString());
    // With nothing stored no backup is written and an empty path is returned, so the file count
    // stays at two.
    EXPECT_EQ(backupFiles(dataFolder).size(), 2);
}

TEST(ResetStoredData, RemovesNothingWhenTheBackupCannotBeWritten)
{
    ControllerHarness h;
    h.store.values.insert("records", "not json");
    ASSERT_TRUE(failureOf(h.controller.load()).has_value());
    // A file where the data folder should be.
    QFile blocker(h.dataDir.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    h.notifications = 0;

    // The reset is all or nothing. When the backup fails, nothing is removed, the stored text is
    // intact, the load error stays, and no notification is sent.
    const std::optional<QString> failure = failureOf(h.controller.resetStoredData());
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains("backup")) << failure->toStdString();
    EXPECT_TRUE(h.store.log.isEmpty());
    EXPECT_EQ(h.store.values.value("records"), "not json");
    EXPECT_FALSE(h.controller.loadError().isNull());
    EXPECT_EQ(h.notifications, 0);
}

// The only state shared by the two controllers is the preferences file. Everything saved in the
// first scope must come back identical from a new store over the same path.
TEST(Restart, DataSavedOverTheFileStoreLoadsTheSameInANewController)
{
    TempDir dir;
    const QString preferences = dir.filePath("preferences");
    MemoryAssetBundle assets;
    LocalConfigService configService(assets, LocalConfigService::Defaults{});
    // Counter handed to every forwarding search service the factory creates. This test does not
    // check its value.
    int servicesAlive = 0;
    ScriptedSearchService search;
    // The clock lambda captures now by reference, so each increment between saves changes the
    // value the controller reads next.
    qint64 now = pinnedNowMicros;
    // Both the original and the restarted controller use the same configuration, search and clock.
    // They differ only in the store and persistence objects passed in.
    const auto makeController = [&](FilePreferencesStore &store, PersistenceService &persistence) {
        return std::make_unique<NoonstrideController>(NoonstrideController::Dependencies{
            .configService = configService,
            .persistence = persistence,
            .preferences = store,
            .makeSearchService =
                [&](const SearchConfig &) {
                    return std::make_unique<ForwardingSearchService>(search, &servicesAlive);
                },
            .dataFolder = dir.filePath("data"),
            .clock = [&now] { return now; },
        });
    };

    QList<Place> savedPlaces;
    QList<LunchChallengeRecord> savedRecords;
    std::optional<BaseLocation> savedBase;
    {
        FilePreferencesStore store(preferences);
        PersistenceService persistence(store);
        const auto controller = makeController(store, persistence);
        run(controller->load());
        // Non-ASCII text, a newline and quotes in the memo, and a negative floor number, all of
        // which must survive encoding to the file and back.
        run(controller->saveBaseLocation({.name = "本社",
                                          .lat = 35.68968,
                                          .lng = 139.69173,
                                          .floorLabel = "地下1階",
                                          .floorNumber = -1,
                                          .entryFloorNumber = 1,
                                          .hasElevator = false,
                                          .memo = "改行\nと\"引用符\""}));
        now += 1;
        // A visit time with a microsecond part, a route distance with a fraction, and a
        // non-default dine type, all checked again after the restart.
        run(controller->saveRecord({.place = soba,
                                    .visitedAt = localTime(2, 12, 5, 123456),
                                    .timeLimitMinutes = 50,
                                    .dineType = DineType::takeout,
                                    .menu = "ざるそば",
                                    .price = 1200,
                                    .routeDistanceMeters = 512.75}));
        now += 1;
        run(controller->saveRecord({.place = place("manual-1", "手入力", 35.6, 139.6, {.provider = "manual"}),
                                    .visitedAt = localTime(3, 12)}));
        now += 1;
        run(controller->saveRecord(
            {.place = place("manual-2", "消す店", 35.61, 139.61, {.provider = "manual"}),
             .visitedAt = localTime(4, 12)}));
        // Record ids follow the clock value at save time, so the current now is the id of the
        // record just saved. Removing it leaves two records, and its place is not among the two
        // saved places.
        run(controller->deleteRecord(QString::number(now)));
        savedPlaces = controller->places();
        savedRecords = controller->records();
        savedBase = controller->baseLocation();
    }
    ASSERT_EQ(savedRecords.size(), 2);
    ASSERT_EQ(savedPlaces.size(), 2);

    FilePreferencesStore store(preferences);
    PersistenceService persistence(store);
    const auto restarted = makeController(store, persistence);
    run(restarted->load());
    EXPECT_TRUE(restarted->loadError().isNull());
    EXPECT_EQ(restarted->baseLocation(), savedBase);
    EXPECT_EQ(restarted->places(), savedPlaces);
    EXPECT_EQ(restarted->records(), savedRecords);
    // The record with microseconds comes last in the list, and its visit time survives the file
    // round trip to the microsecond.
    EXPECT_EQ(restarted->records().last().visitedAt(), localTime(2, 12, 5, 123456));
}
