#pragma once

#include "records/base_location.h"
#include "records/dine_type.h"
#include "records/errors.h"
#include "records/lunch_challenge_record.h"
#include "records/place.h"
#include "records/precise_date_time.h"
#include "services/config/local_config_service.h"
#include "services/search/place_search_service.h"
#include "services/store/persistence_service.h"
#include "services/store/preferences_store.h"
#include "services/store/stored_data_backup.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// An operation that the controller's current state does not allow, such as saving a record without a
// base location.
class StateError : public Failure
{
public:
    using Failure::Failure;
};

// A reset of the stored data that failed after its backup was written: the message says what failed and
// where the backup is; backupPath gives it too (empty when nothing was stored).
class StoredDataResetFailure : public Failure
{
public:
    StoredDataResetFailure(const QString &reason, QString backupPath);
    const QString &backupPath() const { return m_backupPath; }

private:
    QString m_backupPath;
};

// The arguments of NoonstrideController::saveBaseLocation.
struct BaseLocationInput
{
    QString name;
    double lat = 0.0;
    double lng = 0.0;
    QString floorLabel;
    std::optional<qint64> floorNumber;
    QString entryFloorLabel;
    std::optional<qint64> entryFloorNumber;
    bool hasElevator = true;
    std::optional<qint64> elevatorRideCount;
    QString memo;
};

// The arguments of NoonstrideController::saveRecord. Without `recordId` a new record is added; with it
// the record of that identity is replaced.
struct LunchRecordInput
{
    Place place;
    PreciseDateTime visitedAt;
    qint64 timeLimitMinutes = 0;
    DineType dineType = DineType::dineIn;
    QString menu;
    std::optional<qint64> price;
    QString paymentMethod;
    QString memo;
    std::optional<double> routeDistanceMeters;
    std::optional<QString> recordId;
};

// The most visited place: how many records it has and its name as recorded in the first of them.
struct PlaceVisits
{
    int visitCount = 0;
    QString placeName;

    bool operator==(const PlaceVisits &) const = default;
};

// Owns the whole application state and is the only writer of the store. Screens read its properties;
// after every change they must see it emits changed() exactly once per notification point of an
// operation. Published lists are never modified: every change assigns a new list.
//
// Its source is longer than the house's usual file: it holds the operations themselves (load, base,
// searches, records, re-scoring, reset), each a coroutine that reads as its behaviour, and every rule,
// order, backup and stored form they use lives in its own file (rules/, record_order.h, services/store/).
// Splitting the operations further would separate each from the state it guards.
class NoonstrideController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY changed)
    Q_PROPERTY(bool isSearchingBase READ isSearchingBase NOTIFY changed)
    Q_PROPERTY(bool isSearchingBuildings READ isSearchingBuildings NOTIFY changed)
    Q_PROPERTY(QString searchMessage READ searchMessage NOTIFY changed)
    Q_PROPERTY(QString baseSearchMessage READ baseSearchMessage NOTIFY changed)
    Q_PROPERTY(QString buildingSearchMessage READ buildingSearchMessage NOTIFY changed)
    Q_PROPERTY(QString placeSearchProvider READ placeSearchProvider NOTIFY changed)
    Q_PROPERTY(QString yahooApiKey READ yahooApiKey NOTIFY changed)
    // Whether searches go to Yahoo (directly or through the proxy) rather than to the built-in places.
    Q_PROPERTY(bool usesYahooSearch READ usesYahooSearch NOTIFY changed)
    Q_PROPERTY(bool hasBaseLocation READ hasBaseLocation NOTIFY changed)
    Q_PROPERTY(RecordSort sort READ sort NOTIFY changed)
    Q_PROPERTY(int placeCount READ placeCount NOTIFY changed)
    Q_PROPERTY(int recordCount READ recordCount NOTIFY changed)
    Q_PROPERTY(int searchResultCount READ searchResultCount NOTIFY changed)
    Q_PROPERTY(int baseCandidateCount READ baseCandidateCount NOTIFY changed)
    Q_PROPERTY(int buildingCandidateCount READ buildingCandidateCount NOTIFY changed)
    Q_PROPERTY(int outdatedScoreCount READ outdatedScoreCount NOTIFY changed)

public:
    enum class RecordSort
    {
        latest,
        distance,
        difficulty
    };
    Q_ENUM(RecordSort)

    // Builds the search service for a configuration; the composition root hands in one that shares the
    // application's network manager.
    using SearchServiceFactory = std::function<std::unique_ptr<PlaceSearchService>(const SearchConfig &)>;
    // The current time as microseconds since the Unix epoch.
    using Clock = std::function<qint64()>;
    static qint64 systemClock();

    struct Dependencies
    {
        LocalConfigService &configService;
        PersistenceService &persistence;
        // The store beneath `persistence`; read and cleared directly only by resetStoredData.
        PreferencesStore &preferences;
        SearchServiceFactory makeSearchService;
        // Where resetStoredData puts its backups (the application's data folder).
        QString dataFolder;
        Clock clock = &NoonstrideController::systemClock;
    };

    explicit NoonstrideController(Dependencies dependencies, QObject *parent = nullptr);
    ~NoonstrideController() override;

    // --- State ---
    bool isLoading() const { return m_isLoading; }
    // Why the last load failed; null while there is no failure.
    QString loadError() const { return m_loadError; }
    bool isSearching() const { return m_isSearching; }
    bool isSearchingBase() const { return m_isSearchingBase; }
    bool isSearchingBuildings() const { return m_isSearchingBuildings; }
    // Outcome texts of the last search of each kind; null when there is none.
    QString searchMessage() const { return m_searchMessage; }
    QString baseSearchMessage() const { return m_baseSearchMessage; }
    QString buildingSearchMessage() const { return m_buildingSearchMessage; }
    QString placeSearchProvider() const { return m_placeSearchProvider; }
    QString yahooApiKey() const { return m_yahooApiKey; }
    bool usesYahooSearch() const { return m_usesYahooSearch; }
    bool hasBaseLocation() const { return m_baseLocation.has_value(); }
    std::optional<BaseLocation> baseLocation() const { return m_baseLocation; }
    QList<Place> places() const { return m_places; }
    QList<LunchChallengeRecord> records() const { return m_records; }
    QList<Place> searchResults() const { return m_searchResults; }
    QList<Place> baseCandidates() const { return m_baseCandidates; }
    QList<Place> buildingCandidates() const { return m_buildingCandidates; }
    RecordSort sort() const { return m_sort; }
    int placeCount() const { return int(m_places.size()); }
    int recordCount() const { return int(m_records.size()); }
    int searchResultCount() const { return int(m_searchResults.size()); }
    int baseCandidateCount() const { return int(m_baseCandidates.size()); }
    int buildingCandidateCount() const { return int(m_buildingCandidates.size()); }

    // --- Loading ---
    QCoro::Task<> load();
    void applyConfig(const LocalConfig &config);
    // Loads again after a failed load.
    QCoro::Task<> retryLoad();
    // Copies the stored texts of "records", "places" and "base_location" into a new backup file in the
    // data folder (on disk, folder synced), removes the three keys and loads again. Gives the backup's path
    // (empty when nothing was stored). Nothing is removed when the backup cannot be written; a failure
    // after it is a StoredDataResetFailure that names the backup.
    QCoro::Task<QString> resetStoredData();
    // For the screens: start the operations above without waiting. A failed retry shows in loadError;
    // the outcome of a reset arrives as storedDataReset.
    Q_INVOKABLE void startRetryLoad();
    Q_INVOKABLE void startResetStoredData();

    // --- Base location ---
    QCoro::Task<> saveBaseLocation(BaseLocationInput input);
    // Gives the number of records deleted with the base.
    QCoro::Task<int> deleteBaseLocation();

    // --- Searches (failures become the search message of their kind) ---
    QCoro::Task<> searchPlaces(QString query, bool limitToWalkRadius);
    QCoro::Task<> searchBaseLocations(QString query);
    QCoro::Task<> searchBuildingCandidates(QString query);

    // --- Records ---
    QCoro::Task<> saveRecord(LunchRecordInput input);
    QCoro::Task<> deleteRecord(QString recordId);
    // Gives the number of records deleted.
    QCoro::Task<int> deleteRecordsForPlace(QString placeId, QString baseLocationId);
    // Re-scores every record against the current base; gives the number of records whose values changed.
    QCoro::Task<int> recalculateScores();

    // --- Record list views, computed anew on every call ---
    void updateSort(RecordSort sort);
    QList<LunchChallengeRecord> sortedRecords() const { return sortedRecordsFor(m_sort); }
    QList<LunchChallengeRecord> sortedRecordsFor(RecordSort sort) const;
    int outdatedScoreCount() const;
    std::optional<LunchChallengeRecord> bestDistanceRecord() const;
    std::optional<LunchChallengeRecord> bestDifficultyRecord() const;
    std::optional<PlaceVisits> mostVisitedPlace() const;

    // The record re-measured and re-scored against `base`, from its own place snapshot.
    static LunchChallengeRecord recalculateRecord(const LunchChallengeRecord &record,
                                                  const BaseLocation &base);
    // The places that at least one of the records refers to, in their order.
    static QList<Place> removeUnusedPlaces(const QList<Place> &places,
                                           const QList<LunchChallengeRecord> &records);

Q_SIGNALS:
    void changed();
    // After startResetStoredData: the backup's path (empty when nothing was stored), or the failure.
    void storedDataReset(const QString &backupPath, const QString &error);

private:
    void notify() { Q_EMIT changed(); }
    // Stored data that failed to load must not be overwritten by a later change.
    void requireLoadedData() const;
    struct PlaceUpsert
    {
        QList<Place> places;
        Place stored;
    };
    // The places with `place` put in, and the place as stored (possibly under an existing identity).
    static PlaceUpsert upsertPlace(const QList<Place> &places, const Place &place);
    QCoro::Task<> deleteUnusedPlace(QString placeId);
    QCoro::Task<QList<Place>> askSearchService(std::optional<BaseLocation> baseLocation,
                                               bool limitToWalkRadius, QString query, SearchPurpose purpose);

    LocalConfigService &m_configService;
    PersistenceService &m_persistence;
    PreferencesStore &m_preferences;
    SearchServiceFactory m_makeSearchService;
    QString m_dataFolder;
    Clock m_clock;

    // Shared so that a search still running keeps the service it started with after a new configuration.
    std::shared_ptr<PlaceSearchService> m_searchService;
    bool m_isLoading = true;
    QString m_loadError;
    bool m_isSearching = false;
    bool m_isSearchingBase = false;
    bool m_isSearchingBuildings = false;
    QString m_searchMessage;
    QString m_baseSearchMessage;
    QString m_buildingSearchMessage;
    QString m_placeSearchProvider = QStringLiteral("mock");
    QString m_yahooApiKey = QStringLiteral("");
    bool m_usesYahooSearch = false;
    std::optional<BaseLocation> m_baseLocation;
    QList<Place> m_places;
    QList<LunchChallengeRecord> m_records;
    QList<Place> m_searchResults;
    QList<Place> m_baseCandidates;
    QList<Place> m_buildingCandidates;
    RecordSort m_sort = RecordSort::latest;
};

using RecordSort = NoonstrideController::RecordSort;

} // namespace noonstride
