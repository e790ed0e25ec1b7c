// The local store over real files in a temporary directory: strict loading, compact whole-value writes,
// and writes that fail without losing the previous value.
#include "await_task.h"
#include "services/store/file_preferences_store.h"
#include "services/store/persistence_service.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

using namespace noonstride;

namespace {

// Base at 12F with its entrance on 1F and an elevator; the compact-JSON test expects exactly these
// fields, in this order, in the stored text.
BaseLocation sampleBase()
{
    return BaseLocation({.id = "base-1",
                         .name = QStringLiteral("本社ビル"),
                         .lat = 35.681236,
                         .lng = 139.767125,
                         .floorLabel = "12F",
                         .floorNumber = 12,
                         .entryFloorLabel = "1F",
                         .entryFloorNumber = 1,
                         .hasElevator = true,
                         .elevatorRideCount = 1,
                         .memo = QStringLiteral("メモ")});
}

// Each n gives distinct ids and coordinates shifted by 0.001 per step, so place 1 is written as
// lat 35.681 and lng 139.759; even n have an elevator, odd n do not.
Place samplePlace(int n)
{
    return Place({.id = QStringLiteral("place-%1").arg(n),
                  .provider = "yahoo",
                  .providerPlaceId = QStringLiteral("y-%1").arg(n),
                  .name = QStringLiteral("定食屋 %1").arg(n),
                  .lat = 35.68 + n * 0.001,
                  .lng = 139.76 - n * 0.001,
                  .address = QStringLiteral("東京都千代田区"),
                  .floorLabel = "B1",
                  .floorNumber = -1,
                  .hasElevator = n % 2 == 0,
                  .category = "lunch",
                  .rawPayload = R"({"Id":"y"})"});
}

// n also becomes the April day of visitedAt, so callers keep it between 1 and 28; odd n dine in, n
// == 2 has no price, and otherwise price is 900 + n (901 for record 1) and the score is 42.5 + n
// (43.5 for record 1).
LunchChallengeRecord sampleRecord(int n, Json snapshot = {})
{
    // The default argument is null, which stands for "use place n's own JSON"; a caller passes a
    // snapshot only to embed extra keys.
    if (snapshot.is_null())
        snapshot = samplePlace(n).toJson();
    // Distances and the score scale with n so that records differ in their numbers as well as
    // their ids.
    return LunchChallengeRecord(
        {.id = QStringLiteral("record-%1").arg(n),
         .baseLocationId = "base-1",
         .placeId = QStringLiteral("place-%1").arg(n),
         .placeSnapshot = std::move(snapshot),
         .visitedAt = PreciseDateTime::fromDateTime(QDate(2025, 4, n), 12, 30, 0, 123456),
         .timeLimitMinutes = 60,
         .dineType = n % 2 ? DineType::dineIn : DineType::takeout,
         .menu = QStringLiteral("日替わり"),
         .price = n == 2 ? std::nullopt : std::optional<qint64>(900 + n),
         .paymentMethod = "cash",
         .memo = "",
         .straightLineDistanceMeters = 120.5 * n,
         .routeDistanceMeters = 150.25 * n,
         .baseVerticalFloors = 11,
         .placeVerticalFloors = 1,
         .difficultyScore = 42.5 + n,
         .scoreVersion = 2});
}

// Lowers the file size limit so that writes fail with EFBIG (SIGXFSZ ignored), whoever runs the test;
// restores both on destruction.
class FileSizeLimit
{
public:
    // Only the soft limit is lowered and the hard limit is copied unchanged, so no privilege is
    // needed; ignoring SIGXFSZ first matters because a write past the limit otherwise raises that
    // signal, whose default action ends the process, instead of failing with EFBIG.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Kept so the destructor can put back whatever handler was installed before.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // A failure is recorded but construction still goes on, so the test continues with
        // whatever limit is in force.
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_previous), 0);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0) << std::strerror(errno);
    }
    // The limit is raised again before the signal handler comes back, so no window exists in which
    // a low limit meets the default SIGXFSZ action.
    ~FileSizeLimit()
    {
        // Restores the soft and hard values read in the constructor.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // Copying is deleted so only one object undoes the change.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// Each test gets its own temporary directory; members are built in declaration order, so m_temp
// must precede m_store, whose path comes from it, and m_store must precede m_service, which is
// built from it.
class StoreTest : public ::testing::Test
{
protected:
    // The "preferences" directory is not created here; the fresh-install test relies on its
    // absence.
    QString directory() const { return m_temp.filePath("preferences"); }

    // The bytes on disk under `key`, read past the store; a null array when the file is absent.
    QByteArray storedText(const QString &key) const
    {
        // Each key is one file named key + ".json" directly in the store directory, as the
        // deletion test also checks.
        QFile file(directory() + "/" + key + ".json");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // Writes bytes through the store, bypassing the encoders, so tests can plant text that the
    // service would never produce.
    void storeRaw(const QString &key, const QByteArray &text) { test::await(m_store.writeText(key, text)); }

    test::TempDir m_temp;
    FilePreferencesStore m_store{directory()};
    PersistenceService m_service{m_store};
};

// None of the three loads may throw on a missing file: each absent value is treated as empty.
TEST_F(StoreTest, FreshInstallGivesEmptyListsAndNoBase)
{
    EXPECT_TRUE(test::await(m_service.loadPlaces()).isEmpty());
    EXPECT_TRUE(test::await(m_service.loadRecords()).isEmpty());
    EXPECT_FALSE(test::await(m_service.loadBaseLocation()).has_value());
    // Reading creates nothing.
    EXPECT_FALSE(QDir(directory()).exists());
}

TEST_F(StoreTest, EmptyTextOrEmptyArrayGivesEmptyList)
{
    // "" and "[]" both give an empty list, whereas "null" fails in the next test; the same rule is
    // checked for records and places.
    for (const QByteArray &text : {QByteArray(""), QByteArray("[]")}) {
        SCOPED_TRACE(text.toStdString());
        storeRaw("records", text);
        storeRaw("places", text);
        EXPECT_TRUE(test::await(m_service.loadRecords()).isEmpty());
        EXPECT_TRUE(test::await(m_service.loadPlaces()).isEmpty());
    }
    // An empty text also counts as no base.
    storeRaw("base_location", "");
    EXPECT_FALSE(test::await(m_service.loadBaseLocation()).has_value());
}

// Each case plants bad text and expects the load to throw JsonReadError; the error must name the
// key and, for arrays, the index of the first bad element, and the file must still hold exactly
// the planted bytes.
TEST_F(StoreTest, UnreadableStoredTextFailsTheWholeLoadAndStaysAsItIs)
{
    // Encoding a one-element list gives "[{...}]"; mid(1).chopped(1) drops the brackets and leaves
    // a single valid object, so spliced as element 0 it moves the fault to index 1.
    const QByteArray validPlace = PersistenceService::encodePlaces({samplePlace(1)}).mid(1).chopped(1);
    const QByteArray validRecord = PersistenceService::encodeRecords({sampleRecord(1)}).mid(1).chopped(1);
    struct Case
    {
        const char *key;
        QByteArray text;
        const char *problem; // part of the error message
    };
    // The places cases show that a single bad element fails the whole load; no partial list is
    // returned.
    const Case cases[] = {
        {"places", "null", "expected a JSON array, found null"},
        {"places", "{}", "expected a JSON array, found object"},
        {"places", "\"[]\"", "expected a JSON array, found string"},
        {"places", " ", "not valid JSON"},
        {"places", "[", "not valid JSON"},
        {"places", "[{}] x", "not valid JSON"},
        {"places", "[\"\xff\"]", "not valid JSON"},
        {"places", "[" + validPlace + ",null]", "\"places\"[1]: expected a JSON object, found null"},
        {"places", "[" + validPlace + ",{\"id\":\"p\"}]", "\"places\"[1]: Place: \"provider\" is required"},
        {"records", "[1]", "\"records\"[0]: expected a JSON object, found number"},
        {"records", "[[]]", "\"records\"[0]: expected a JSON object, found array"},
        {"records",
         "[" + validRecord + "," + QByteArray(validRecord).replace("\"dineIn\"", "\"sushi\"") + "]",
         "\"records\"[1]: LunchChallengeRecord: \"dineType\""},
        {"records", "[{\"id\":\"r\"}]", "\"records\"[0]: LunchChallengeRecord"},
        {"base_location", "null", "expected a JSON object, found null"},
        {"base_location", "[]", "expected a JSON object, found array"},
        {"base_location", "{\"id\":\"b\"}", "\"base_location\": BaseLocation"},
        {"base_location", "{\"id\":", "not valid JSON"},
    };
    // Cases for the same key overwrite one another, so each load sees only its own text.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text.toStdString());
        storeRaw(c.key, c.text);
        try {
            // c.key is a const char*, so comparing against string_view compares the characters
            // rather than the pointers.
            if (c.key == std::string_view("places"))
                test::await(m_service.loadPlaces());
            else if (c.key == std::string_view("records"))
                test::await(m_service.loadRecords());
            else
                test::await(m_service.loadBaseLocation());
            // Reached only when no exception was thrown; ADD_FAILURE records that and lets the
            // remaining cases run.
            ADD_FAILURE() << "the load did not fail";
        } catch (const JsonReadError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.problem))) << error.what();
        }
        // A failed load leaves the stored text as it was; it is neither rewritten nor removed.
        EXPECT_EQ(storedText(c.key), c.text);
    }
}

TEST_F(StoreTest, SavedValuesLoadEqualAndInOrder)
{
    // The lists are deliberately out of id order, so equality on load shows that saving keeps the
    // caller's order instead of sorting; record 2 also checks that a missing price survives.
    const QList<LunchChallengeRecord> records{sampleRecord(3), sampleRecord(1), sampleRecord(2)};
    const QList<Place> places{samplePlace(2), samplePlace(1), samplePlace(3)};
    test::await(m_service.saveRecords(records));
    test::await(m_service.savePlaces(places));
    test::await(m_service.saveBaseLocation(sampleBase()));

    EXPECT_EQ(test::await(m_service.loadRecords()), records);
    EXPECT_EQ(test::await(m_service.loadPlaces()), places);
    EXPECT_EQ(test::await(m_service.loadBaseLocation()), sampleBase());

    // Each save replaces the whole value.
    test::await(m_service.saveRecords({sampleRecord(4)}));
    // The earlier three records are gone, not merged with the new one.
    EXPECT_EQ(test::await(m_service.loadRecords()), QList<LunchChallengeRecord>{sampleRecord(4)});
    // An empty list is written as "[]" rather than deleting the file.
    test::await(m_service.saveRecords({}));
    EXPECT_EQ(storedText("records"), "[]");
    EXPECT_TRUE(test::await(m_service.loadRecords()).isEmpty());
}

// Expects no whitespace and keys in field order; unset text fields appear as "" and unset numbers
// as null, and rawPayload is stored as an escaped string, not as a nested object.
TEST_F(StoreTest, WrittenTextIsCompactJsonInFieldOrder)
{
    test::await(m_service.saveBaseLocation(sampleBase()));
    EXPECT_EQ(storedText("base_location"),
              R"({"id":"base-1","name":"本社ビル","lat":35.681236,"lng":139.767125,"floorLabel":"12F",)"
              R"("floorNumber":12,"entryFloorLabel":"1F","entryFloorNumber":1,"hasElevator":true,)"
              R"("elevatorRideCount":1,"memo":"メモ"})");

    test::await(m_service.savePlaces({samplePlace(1)}));
    EXPECT_EQ(
        storedText("places"),
        R"([{"id":"place-1","provider":"yahoo","providerPlaceId":"y-1","name":"定食屋 1","lat":35.681,)"
        R"("lng":139.759,"address":"東京都千代田区","buildingName":"","floorLabel":"B1","floorNumber":-1,)"
        R"("entranceFloorLabel":"","entranceFloorNumber":null,"hasElevator":false,"elevatorRideCount":null,)"
        R"("category":"lunch","rawPayload":"{\"Id\":\"y\"}"}])");

    test::await(m_service.saveRecords({sampleRecord(1)}));
    const QByteArray records = storedText("records");
    // What saveRecords writes must equal what the static encoder produces for the same list, which
    // later tests use as their reference.
    EXPECT_EQ(records, PersistenceService::encodeRecords({sampleRecord(1)}));
    // The place snapshot is embedded as a JSON object, not as a string.
    EXPECT_TRUE(records.startsWith(R"([{"id":"record-1","baseLocationId":"base-1","placeId":"place-1",)"
                                   R"("placeSnapshot":{"id":"place-1",)"))
        << records.toStdString();
    // visitedAt keeps all six fractional digits (123456), and 901 and 43.5 are sampleRecord(1)'s
    // price and score.
    EXPECT_TRUE(
        records.endsWith(R"("visitedAt":"2025-04-01T12:30:00.123456","timeLimitMinutes":60,)"
                         R"("dineType":"dineIn","menu":"日替わり","price":901,"paymentMethod":"cash",)"
                         R"("memo":"","straightLineDistanceMeters":120.5,"routeDistanceMeters":150.25,)"
                         R"("baseVerticalFloors":11,"placeVerticalFloors":1,"difficultyScore":43.5,)"
                         R"("scoreVersion":2}])"))
        << records.toStdString();
}

// Loaded records get their text prepared on another thread; whether a save comes before, during or after
// that preparation, and whether the service goes away while it runs, the stored bytes are the same.
TEST_F(StoreTest, SavesAroundTheTextPreparedAfterALoadWriteTheSameBytes)
{
    // 2000 records make the background preparation long enough to overlap with the following
    // calls; n % 28 keeps the day valid while each id stays unique.
    QList<LunchChallengeRecord> records;
    for (int n = 0; n < 2000; ++n) {
        LunchChallengeRecord::Fields fields = sampleRecord(1 + n % 28).fields();
        fields.id = QStringLiteral("record-x%1").arg(n);
        records.append(LunchChallengeRecord(std::move(fields)));
    }
    test::await(m_service.saveRecords(records));
    // Every later save in this test must reproduce these bytes exactly.
    const QByteArray expected = storedText("records");

    // Saved while the preparation may still be running.
    test::await(m_service.saveRecords(test::await(m_service.loadRecords())));
    // The save comes straight after the load, so it may race the preparation started by that load.
    EXPECT_EQ(storedText("records"), expected);

    // Saved once it has finished.
    const QList<LunchChallengeRecord> loaded = test::await(m_service.loadRecords());
    // Blocks until the preparation is done, so the next save uses finished texts.
    m_service.waitForPreparedRecords();
    test::await(m_service.saveRecords(loaded));
    EXPECT_EQ(storedText("records"), expected);

    // A second load while the first preparation runs, and a service destroyed during its preparation.
    {
        // A second service over the same store: its second load begins while the first one's
        // preparation may still be running, and it is destroyed at the end of the block while
        // preparation may still be under way.
        PersistenceService other(m_store);
        const QList<LunchChallengeRecord> first = test::await(other.loadRecords());
        const QList<LunchChallengeRecord> second = test::await(other.loadRecords());
        EXPECT_EQ(first, second);
    }
    // The static encoder over the loaded list matches too, so loading changed no record.
    EXPECT_EQ(PersistenceService::encodeRecords(loaded), expected);
}

// The texts kept between saves follow the records: an edited record, and a new record that may take the
// memory of one no longer listed, are written anew; a record that fails to write keeps nothing behind.
TEST_F(StoreTest, TextsKeptBetweenSavesFollowTheRecords)
{
    // Each round edits the middle record's memo and swaps the last record for a new id, so kept
    // texts must be dropped or replaced as the list changes.
    QList<LunchChallengeRecord> records{sampleRecord(1), sampleRecord(2), sampleRecord(3)};
    test::await(m_service.saveRecords(records));
    for (int round = 0; round < 40; ++round) {
        LunchChallengeRecord::Fields edited = records[1].fields();
        edited.memo = QStringLiteral("memo %1").arg(round);
        records[1] = LunchChallengeRecord(std::move(edited));
        // round % 24 reuses samples 4 to 27, so new records repeat old contents under new ids.
        LunchChallengeRecord::Fields added = sampleRecord(4 + round % 24).fields();
        added.id = QStringLiteral("record-new-%1").arg(round);
        records.removeLast();
        records.append(LunchChallengeRecord(std::move(added)));
        test::await(m_service.saveRecords(records));
        // ASSERT stops at the first round whose bytes differ from a fresh encoding.
        ASSERT_EQ(storedText("records"), PersistenceService::encodeRecords(records)) << "round " << round;
    }

    LunchChallengeRecord::Fields unwritable = records[0].fields();
    // An infinite score has no JSON form.
    unwritable.difficultyScore = std::numeric_limits<double>::infinity();
    const QList<LunchChallengeRecord> refused{LunchChallengeRecord(std::move(unwritable))};
    // prepareRecordTexts throws at once, without awaiting, for a record it cannot write.
    EXPECT_THROW(m_service.prepareRecordTexts(refused), JsonWriteError);
    EXPECT_THROW(test::await(m_service.saveRecords(refused)), JsonWriteError);
    // Saving the earlier list afterwards must still write exactly its fresh encoding, so the
    // refused record has left nothing behind.
    test::await(m_service.saveRecords(records));
    EXPECT_EQ(storedText("records"), PersistenceService::encodeRecords(records));
}

TEST_F(StoreTest, DeletingTheBaseLeavesPlacesAndRecords)
{
    test::await(m_service.saveRecords({sampleRecord(1), sampleRecord(2)}));
    test::await(m_service.savePlaces({samplePlace(1)}));
    test::await(m_service.saveBaseLocation(sampleBase()));
    const QByteArray recordsBefore = storedText("records");
    const QByteArray placesBefore = storedText("places");

    // Only base_location is touched; the other files keep their bytes.
    test::await(m_service.deleteBaseLocation());

    EXPECT_FALSE(test::await(m_service.loadBaseLocation()).has_value());
    // The file is removed, not emptied.
    EXPECT_FALSE(QFile::exists(directory() + "/base_location.json"));
    EXPECT_EQ(storedText("records"), recordsBefore);
    EXPECT_EQ(storedText("places"), placesBefore);
    EXPECT_EQ(test::await(m_service.loadRecords()).size(), 2);
    // Deleting what is already gone is no failure.
    EXPECT_NO_THROW(test::await(m_service.deleteBaseLocation()));
}

TEST_F(StoreTest, UnknownSnapshotKeysRoundTripUnchanged)
{
    // zExtra and aLater are keys the Place type does not know.
    Json snapshot = samplePlace(1).toJson();
    snapshot["zExtra"] = Json::parse(R"({"b":[1,2.5,"三"],"a":null})");
    snapshot["aLater"] = true;
    const LunchChallengeRecord record = sampleRecord(1, snapshot);

    test::await(m_service.saveRecords({record}));
    const QList<LunchChallengeRecord> loaded = test::await(m_service.loadRecords());

    ASSERT_EQ(loaded.size(), 1);
    // Comparing dumps checks key order as well as values.
    EXPECT_EQ(loaded[0].placeSnapshot().dump(), snapshot.dump());
    // The extra keys come after the known ones in insertion order (zExtra before aLater, b before
    // a), not sorted alphabetically.
    EXPECT_TRUE(storedText("records").contains(R"("zExtra":{"b":[1,2.5,"三"],"a":null},"aLater":true})"));
    // Saving what was loaded writes the same text again.
    const QByteArray first = storedText("records");
    test::await(m_service.saveRecords(loaded));
    EXPECT_EQ(storedText("records"), first);
}

// NaN and infinities cannot be written as JSON, so each save throws JsonWriteError and leaves all
// three files unchanged.
TEST_F(StoreTest, ValueWithoutJsonFormFailsTheSaveAndKeepsThePreviousValue)
{
    test::await(m_service.saveRecords({sampleRecord(1)}));
    test::await(m_service.savePlaces({samplePlace(1)}));
    test::await(m_service.saveBaseLocation(sampleBase()));
    const QByteArray recordsBefore = storedText("records");
    const QByteArray placesBefore = storedText("places");
    const QByteArray baseBefore = storedText("base_location");

    auto badRecord = sampleRecord(2).fields();
    badRecord.difficultyScore = std::numeric_limits<double>::quiet_NaN();
    // The valid record comes first: a single bad element fails the whole list, and nothing is
    // written partly.
    EXPECT_THROW(test::await(m_service.saveRecords({sampleRecord(3), LunchChallengeRecord(badRecord)})),
                 JsonWriteError);
    auto badPlace = samplePlace(2).fields();
    badPlace.lng = std::numeric_limits<double>::infinity();
    EXPECT_THROW(test::await(m_service.savePlaces({Place(badPlace)})), JsonWriteError);
    auto badBase = sampleBase().fields();
    badBase.lat = -std::numeric_limits<double>::infinity();
    EXPECT_THROW(test::await(m_service.saveBaseLocation(BaseLocation(badBase))), JsonWriteError);

    EXPECT_EQ(storedText("records"), recordsBefore);
    EXPECT_EQ(storedText("places"), placesBefore);
    EXPECT_EQ(storedText("base_location"), baseBefore);
}

TEST_F(StoreTest, FailingWriteKeepsThePreviousValueAndReachesTheCaller)
{
    const QList<LunchChallengeRecord> before{sampleRecord(1)};
    test::await(m_service.saveRecords(before));
    const QByteArray textBefore = storedText("records");

    {
        // Smaller than the new text: the write runs out of room half way.
        const FileSizeLimit limit(64);
        // 64 bytes is less than the three-record text, so the write stops with EFBIG partway
        // through; the limit lasts only until the end of this block.
        try {
            test::await(m_service.saveRecords({sampleRecord(1), sampleRecord(2), sampleRecord(3)}));
            ADD_FAILURE() << "the write did not fail";
        } catch (const StoreError &error) {
            // The error names the file that was being replaced.
            EXPECT_TRUE(error.message().contains(directory() + "/records.json")) << error.what();
            // The system's EFBIG text is in the local encoding, hence fromLocal8Bit.
            EXPECT_TRUE(error.message().contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
                << error.what();
        }
    }

    // Read after the limit is lifted: the earlier text is whole and still loads.
    EXPECT_EQ(storedText("records"), textBefore);
    EXPECT_EQ(test::await(m_service.loadRecords()), before);
    // No temporary file is left beside the value.
    EXPECT_EQ(QDir(directory()).entryList(QDir::Files | QDir::Hidden), QStringList{"records.json"});
}

// A value written in pieces is their concatenation, whatever their number (more than one vectored write
// takes) and sizes (empty ones included).
TEST_F(StoreTest, ValueWrittenInPiecesIsTheirConcatenation)
{
    // Every seventh piece is empty and the rest are 1 to 13 bytes long, so the 2500 pieces mix
    // empty and short writes.
    QList<QByteArray> many;
    for (int n = 0; n < 2500; ++n)
        many.append(n % 7 == 0 ? QByteArray() : QByteArray(n % 13 + 1, char('a' + n % 26)));
    // An empty list and a single empty piece must both give an empty file that still exists.
    const QList<QList<QByteArray>> cases{{}, {QByteArray()}, {"[", "", "]"}, {"só", "lo"}, many};
    for (const QList<QByteArray> &pieces : cases) {
        // Every case reuses the key "pieces", so each write must replace the previous contents
        // completely.
        test::await(m_store.writeTextPieces("pieces", pieces));
        EXPECT_EQ(storedText("pieces"), pieces.join()) << pieces.size() << " pieces";
        // A present empty file reads back as an empty array, not as nullopt.
        EXPECT_EQ(test::await(m_store.readText("pieces")), std::optional<QByteArray>(pieces.join()));
    }
}

TEST_F(StoreTest, UnusableDirectoryFailsWithTheReason)
{
    // A regular file named "blocker" stands where a directory would be needed.
    QFile blocker(m_temp.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct Case
    {
        QString directory;
        const char *what;
    };
    const Case cases[] = {
        {m_temp.filePath("blocker/preferences"), "Not a directory"}, // parent is a regular file
        {m_temp.filePath("blocker"), "Not a directory"},             // the directory itself is a file
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.directory.toStdString());
        // Each case gets its own store and service over the unusable path.
        FilePreferencesStore store(c.directory);
        PersistenceService service(store);
        try {
            test::await(service.saveRecords({sampleRecord(1)}));
            ADD_FAILURE() << "the write did not fail";
        } catch (const StoreError &error) {
            // The message carries both the directory path and the system's reason.
            EXPECT_TRUE(error.message().contains(c.directory)) << error.what();
            EXPECT_TRUE(error.message().contains(QLatin1String(c.what))) << error.what();
        }
    }
    // Reading below a regular file is a broken store, not an absent value.
    FilePreferencesStore store(m_temp.filePath("blocker/preferences"));
    EXPECT_THROW(test::await(store.readText("records")), StoreError);
}

TEST_F(StoreTest, ValueThatCannotBeReadFails)
{
    // A directory sits at the key's file path: both load and save must fail with StoreError,
    // rather than reading nothing or replacing it.
    ASSERT_TRUE(QDir().mkpath(directory() + "/records.json"));
    EXPECT_THROW(test::await(m_service.loadRecords()), StoreError);
    EXPECT_THROW(test::await(m_service.saveRecords({sampleRecord(1)})), StoreError);
}

TEST_F(StoreTest, KeysCannotNameOtherPaths)
{
    // Each of these keys is refused by the write, the read and the remove alike; the keys accepted
    // in these tests use only lowercase letters, digits and underscores.
    for (const char *keyText : {"", "../records", "a/b", "Records", "a.b", "records ", "ré", "/tmp/x", "."}) {
        const QString key = QString::fromUtf8(keyText);
        SCOPED_TRACE(key.toStdString());
        EXPECT_THROW(test::await(m_store.writeText(key, "x")), StoreError);
        EXPECT_THROW(test::await(m_store.readText(key)), StoreError);
        EXPECT_THROW(test::await(m_store.remove(key)), StoreError);
    }
    // Nothing at all appears in the temporary directory, not even "preferences", so a refused key
    // touches no file.
    EXPECT_EQ(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(StoreTest, StoreKeepsTextsPerKey)
{
    // The directory is created when missing, nested levels included.
    FilePreferencesStore store(m_temp.filePath("a/b/preferences"));
    test::await(store.writeText("key_1", "first"));
    // An empty value is stored as an existing empty file.
    test::await(store.writeText("key_2", ""));
    EXPECT_EQ(test::await(store.readText("key_1")), QByteArray("first"));
    EXPECT_EQ(test::await(store.readText("key_2")), QByteArray(""));
    // A key that was never written reads as nullopt.
    EXPECT_EQ(test::await(store.readText("key_3")), std::nullopt);
    test::await(store.remove("key_1"));
    EXPECT_EQ(test::await(store.readText("key_1")), std::nullopt);
    // Removing one key leaves the others untouched.
    EXPECT_EQ(test::await(store.readText("key_2")), QByteArray(""));
}

TEST_F(StoreTest, NewStoreOverTheSameDirectoryReadsWhatTheFirstWrote)
{
    const QList<LunchChallengeRecord> records{sampleRecord(1), sampleRecord(2), sampleRecord(3)};
    {
        FilePreferencesStore first(directory());
        PersistenceService service(first);
        test::await(service.saveRecords(records));
        test::await(service.savePlaces({samplePlace(1)}));
        test::await(service.saveBaseLocation(sampleBase()));
    }
    FilePreferencesStore second(directory());
    PersistenceService service(second);
    EXPECT_EQ(test::await(service.loadRecords()), records);
    EXPECT_EQ(test::await(service.loadPlaces()), QList<Place>{samplePlace(1)});
    EXPECT_EQ(test::await(service.loadBaseLocation()), sampleBase());
}

} // namespace
