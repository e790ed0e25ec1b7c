/*
 * Keeps the application's in-memory state (base location, places, lunch records, search results
 * and their messages) and mirrors each change to the persistence service, calling notify after
 * each step so the screens refresh. A successful load must come first: every changing operation
 * calls requireLoadedData and is refused while m_loadError is set. Writes follow one pattern:
 * build the new values, prove each has a stored form with requireStoredForm, then replace the
 * member lists and await the saves, so a refused value leaves the state untouched. The methods are
 * coroutines, so other operations can run at each co_await, and some steps re-read the members
 * after an await. Searches go through a shared search service rebuilt by each configuration.
 */
#include "noonstride_controller.h"

#include "controller/first_or_null.h"
#include "controller/record_order.h"
#include "records/json_fields.h"
#include "rules/distance_calculator.h"
#include "rules/score_calculator.h"
#include "services/search/composite_place_search_service.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <vector>

namespace noonstride {
namespace {

// Texts shown to the user in the search areas; each failure prefix is followed by the failure's
// own text.
QString noLunchPlacesMessage()
{
    return QStringLiteral("候補が見つかりません。手入力で登録できます。");
}

QString lunchSearchFailedPrefix()
{
    return QStringLiteral("検索に失敗しました: ");
}

QString noBaseCandidatesMessage()
{
    return QStringLiteral("基準地点候補が見つかりません。別の建物名や住所で試してください。");
}

QString baseSearchFailedPrefix()
{
    return QStringLiteral("基準地点検索に失敗しました: ");
}

QString noBuildingCandidatesMessage()
{
    return QStringLiteral("建物候補が見つかりません。建物名や住所の一部で試してください。");
}

QString buildingSearchFailedPrefix()
{
    return QStringLiteral("建物候補検索に失敗しました: ");
}

// Rounds the quotient toward negative infinity, whereas C++ division truncates toward zero. For
// example, floorDiv(-1500, 1000) first gives -1; the remainder -500 is nonzero and the signs
// differ, so the result becomes -2. `b` must not be zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Keeps the order of `list`; an empty input gives an empty result.
template<typename T, typename Predicate> QList<T> filtered(const QList<T> &list, Predicate keep)
{
    QList<T> result;
    result.reserve(list.size());
    for (const T &item : list) {
        if (keep(item))
            result.append(item);
    }
    return result;
}

// A new list equal to `list` with the element at `index` replaced.
template<typename T> QList<T> replacedAt(const QList<T> &list, qsizetype index, const T &replacement)
{
    QList<T> result;
    result.reserve(list.size());
    // An index outside the list matches no position, so the result is then an unchanged copy.
    for (qsizetype i = 0; i < list.size(); ++i)
        result.append(i == index ? replacement : list[i]);
    return result;
}

// Comparisons are exact, so any difference in a floating-point result counts the record as changed
// by re-scoring.
bool measuredValuesDiffer(const LunchChallengeRecord &a, const LunchChallengeRecord &b)
{
    return a.straightLineDistanceMeters() != b.straightLineDistanceMeters() ||
           a.routeDistanceMeters() != b.routeDistanceMeters() ||
           a.baseVerticalFloors() != b.baseVerticalFloors() ||
           a.placeVerticalFloors() != b.placeVerticalFloors() || a.difficultyScore() != b.difficultyScore() ||
           a.scoreVersion() != b.scoreVersion();
}

// The base and the place go through the same calculator and differ only in which of its three
// optional inputs they fill.
qint64 baseVerticalFloorsOf(const BaseLocation &base)
{
    return calculateVerticalFloorTravel(base.floorNumber(), base.entryFloorNumber(), std::nullopt);
}

qint64 placeVerticalFloorsOf(const Place &place)
{
    return calculateVerticalFloorTravel(std::nullopt, place.entranceFloorNumber(), place.floorNumber());
}

// Writes the stored form of new values before anything changes, so that a value without one is refused
// with a message instead of failing at the write with the lists already changed (and then failing every
// later write of that list). The store keeps the records' texts for their write.
void requireStoredForm(const QString &what, const std::function<void()> &write)
{
    // Only Failure and JSON exceptions are reworded to name `what`; any other exception passes
    // through unchanged.
    try {
        write();
    } catch (const Failure &failure) {
        throw Failure(QStringLiteral("%1 cannot be saved: %2").arg(what, failure.message()));
    } catch (const Json::exception &error) {
        throw Failure(QStringLiteral("%1 cannot be saved: %2").arg(what, QString::fromUtf8(error.what())));
    }
}

} // namespace

// Microseconds since the epoch, the unit the code expects from m_clock: it is divided by 1000 for
// base ids and given to fromMicrosSinceEpoch for backup times.
qint64 NoonstrideController::systemClock()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Keeps references to the config service, persistence and preferences, which must outlive the
// controller; nothing is loaded until load is called.
NoonstrideController::NoonstrideController(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_configService(dependencies.configService), m_persistence(dependencies.persistence),
      m_preferences(dependencies.preferences), m_makeSearchService(std::move(dependencies.makeSearchService)),
      m_dataFolder(std::move(dependencies.dataFolder)), m_clock(std::move(dependencies.clock))
{
}

NoonstrideController::~NoonstrideController() = default;

// Keeps writes from replacing stored data that failed to load. A successful load, including the
// one inside a reset, leaves m_loadError null and lifts the block.
void NoonstrideController::requireLoadedData() const
{
    if (!m_loadError.isNull())
        throw StateError(QStringLiteral("The stored data could not be loaded (%1); nothing can be changed "
                                        "until it loads.")
                             .arg(m_loadError));
}

// --- Loading ---

QCoro::Task<> NoonstrideController::load()
{
    // The flag is set and the old error cleared before the first await, so the screens see a fresh
    // load start.
    m_isLoading = true;
    m_loadError = QString();
    notify();

    // The exception is captured rather than left to propagate, so that the flag is reset and
    // listeners are notified before it is rethrown.
    std::exception_ptr failure;
    try {
        // Config comes first because applyConfig builds the search service. A failure stops the
        // remaining reads and leaves the fields already assigned in place.
        const LocalConfig config = co_await m_configService.load();
        applyConfig(config);
        m_baseLocation = co_await m_persistence.loadBaseLocation();
        m_places = co_await m_persistence.loadPlaces();
        m_records = co_await m_persistence.loadRecords();
    } catch (...) {
        failure = std::current_exception();
    }

    // A failed load ends too: the shell leaves the loading page and shows the failure instead.
    m_isLoading = false;
    if (failure)
        m_loadError = failureText(failure);
    notify();
    // The caller still sees the failure; retryLoadShowingFailure swallows it because loadError
    // already carries it.
    if (failure)
        std::rethrow_exception(failure);
}

// Replaces the search service on each load; a search already running keeps the old one through its
// own shared pointer (see askSearchService).
void NoonstrideController::applyConfig(const LocalConfig &config)
{
    m_placeSearchProvider = config.placeSearchProvider;
    m_yahooApiKey = config.yahooApiKey;
    const SearchConfig searchConfig{
        .placeSearchProvider = m_placeSearchProvider,
        .yahooApiKey = m_yahooApiKey,
        .yahooProxyBaseUrl = config.yahooProxyBaseUrl,
    };
    m_usesYahooSearch = CompositePlaceSearchService::usesYahoo(searchConfig);
    m_searchService = m_makeSearchService(searchConfig);
}

// The same as load, failure included; it exists as a separate entry point for the screens.
QCoro::Task<> NoonstrideController::retryLoad()
{
    co_await load();
}

namespace {

// Started without being awaited. It catches only std::exception, whose text is already published
// in loadError.
QCoro::Task<> retryLoadShowingFailure(NoonstrideController *controller)
{
    try {
        co_await controller->retryLoad();
    } catch (const std::exception &) {
        // The failure is published in loadError.
    }
}

// Turns resetStoredData's outcome into the storedDataReset signal: on success, the backup path and
// a null error. A StoredDataResetFailure is caught first so that its backup path is kept along
// with the message. Any other failure, such as the backup write itself, gives a null path and the
// failure text.
QCoro::Task<> resetStoredDataReporting(NoonstrideController *controller)
{
    QString backupPath;
    QString error;
    try {
        backupPath = co_await controller->resetStoredData();
    } catch (const StoredDataResetFailure &failure) {
        backupPath = failure.backupPath();
        error = failure.message();
    } catch (const std::exception &failure) {
        error = failureText(failure);
    }
    Q_EMIT controller->storedDataReset(backupPath, error);
}

} // namespace

// Fire-and-forget: the result reaches the screens only through the published state and notify.
void NoonstrideController::startRetryLoad()
{
    retryLoadShowingFailure(this);
}

// Fire-and-forget: the outcome reaches the screens only through the storedDataReset signal.
void NoonstrideController::startResetStoredData()
{
    resetStoredDataReporting(this);
}

// Deliberately skips requireLoadedData, since a reset is the way out of a failed load. It reads
// the three stored values (absent ones as nullopt), writes them to a backup in the data folder,
// then removes the keys and reloads so that the in-memory state and m_loadError follow the emptied
// store.
QCoro::Task<QString> NoonstrideController::resetStoredData()
{
    const QStringList keys = {QString::fromLatin1(PersistenceService::recordsKey),
                              QString::fromLatin1(PersistenceService::placesKey),
                              QString::fromLatin1(PersistenceService::baseLocationKey)};
    QList<std::pair<QString, std::optional<QByteArray>>> stored;
    // A read failure throws before any backup or removal, leaving the store untouched.
    for (const QString &key : keys)
        stored.append({key, co_await m_preferences.readText(key)});

    // Nothing is removed unless every value is copied and on disk first.
    const PreciseDateTime now = PreciseDateTime::fromMicrosSinceEpoch(m_clock(), PreciseDateTime::Zone::utc);
    // If the backup write throws, nothing is removed and the failure carries no backup path.
    const QString backupPath = writeStoredDataBackup(m_dataFolder, stored, now);
    std::optional<QString> failure;
    // A failure part-way can leave some keys removed; the backup path then travels with the error
    // so that the copy can be found.
    try {
        for (const QString &key : keys)
            co_await m_preferences.remove(key);
        co_await load();
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // Once the backup exists, its path is reported whatever fails after it.
    if (failure)
        throw StoredDataResetFailure(*failure, backupPath);
    co_return backupPath;
}

// With an empty backup path the message is the reason alone; otherwise the path is appended after
// the reason in parentheses.
StoredDataResetFailure::StoredDataResetFailure(const QString &reason, QString backupPath)
    : Failure(backupPath.isEmpty()
                  ? reason
                  : QStringLiteral("%1 (the stored data was copied to %2 first)").arg(reason, backupPath)),
      m_backupPath(std::move(backupPath))
{
}

// --- Base location ---

QCoro::Task<> NoonstrideController::saveBaseLocation(BaseLocationInput input)
{
    requireLoadedData();
    // An edit keeps the existing id, so the records' baseLocationId still match. A first base
    // takes the clock in milliseconds: 5000123456 µs gives "5000123".
    const QString id = m_baseLocation ? m_baseLocation->id() : QString::number(floorDiv(m_clock(), 1000));
    const BaseLocation base({
        .id = id,
        .name = input.name,
        .lat = input.lat,
        .lng = input.lng,
        .floorLabel = input.floorLabel,
        .floorNumber = input.floorNumber,
        .entryFloorLabel = input.entryFloorLabel,
        .entryFloorNumber = input.entryFloorNumber,
        .hasElevator = input.hasElevator,
        .elevatorRideCount = input.elevatorRideCount,
        .memo = input.memo,
    });

    // Serializing the base to text proves it has a JSON form before anything is written.
    requireStoredForm(QStringLiteral("The base location"), [&base] { (void)base.toJson().dump(); });
    // Re-scored before anything is written, so that a record that cannot be re-scored or stored leaves
    // everything as it was.
    const auto ofThisBase = [&id](const LunchChallengeRecord &record) {
        return record.baseLocationId() == id;
    };
    // Re-scores only this base's records, keeps the others as they are, then checks that the whole
    // list can be stored; it throws before any state changes.
    const auto rescoredFor = [&](const QList<LunchChallengeRecord> &records) {
        QList<LunchChallengeRecord> rescored;
        rescored.reserve(records.size());
        for (const LunchChallengeRecord &record : records)
            rescored.append(ofThisBase(record) ? recalculateRecord(record, base) : record);
        requireStoredForm(QStringLiteral("The re-scored records"),
                          [&] { m_persistence.prepareRecordTexts(rescored); });
        return rescored;
    };
    // The copy shares data with m_records through implicit sharing, which lets the check after the
    // await tell cheaply whether the list was replaced meanwhile.
    const QList<LunchChallengeRecord> recordsBefore = m_records;
    // With no record of this base, nothing is re-scored and the records are not rewritten.
    const bool hasRecords = std::any_of(recordsBefore.cbegin(), recordsBefore.cend(), ofThisBase);
    QList<LunchChallengeRecord> rescored =
        hasRecords ? rescoredFor(recordsBefore) : QList<LunchChallengeRecord>();

    co_await m_persistence.saveBaseLocation(base);
    m_baseLocation = base;

    // Another operation may have changed the records while the base was written: re-score what is there
    // now (the re-scoring is a pure function of each record, so the check above holds for them).
    if (!m_records.isSharedWith(recordsBefore) && m_records != recordsBefore) {
        rescored = {};
        if (std::any_of(m_records.cbegin(), m_records.cend(), ofThisBase))
            rescored = rescoredFor(m_records);
    }
    // An empty result means that no record of this base existed, so there is no records write.
    if (!rescored.isEmpty()) {
        m_records = rescored;
        co_await m_persistence.saveRecords(m_records);
    }
    notify();
}

// Returns the number of records removed with the base, or 0 without any write when no base is set.
// The order is records, then places, then the base itself. Places are pruned and saved even when
// no record went, and the pruning drops every place that no remaining record uses, not only this
// base's places.
QCoro::Task<int> NoonstrideController::deleteBaseLocation()
{
    requireLoadedData();
    if (!m_baseLocation)
        co_return 0;

    const QString baseId = m_baseLocation->id();
    const auto ofThisBase = [&baseId](const LunchChallengeRecord &record) {
        return record.baseLocationId() == baseId;
    };
    const int count = int(std::count_if(m_records.cbegin(), m_records.cend(), ofThisBase));
    if (count > 0) {
        m_records =
            filtered(m_records, [&](const LunchChallengeRecord &record) { return !ofThisBase(record); });
        co_await m_persistence.saveRecords(m_records);
    }

    m_places = removeUnusedPlaces(m_places, m_records);
    co_await m_persistence.savePlaces(m_places);

    co_await m_persistence.deleteBaseLocation();

    m_baseLocation.reset();
    // The search lists are cleared along with the base.
    m_baseCandidates = {};
    m_searchResults = {};
    notify();
    co_return count;
}

// Builds the set of used place ids once, so the pruning is linear in records plus places; the
// places keep their order.
QList<Place> NoonstrideController::removeUnusedPlaces(const QList<Place> &places,
                                                      const QList<LunchChallengeRecord> &records)
{
    QSet<QString> usedIds;
    usedIds.reserve(records.size());
    for (const LunchChallengeRecord &record : records)
        usedIds.insert(record.placeId());
    return filtered(places, [&usedIds](const Place &place) { return usedIds.contains(place.id()); });
}

// --- Searches ---

QCoro::Task<QList<Place>> NoonstrideController::askSearchService(std::optional<BaseLocation> baseLocation,
                                                                 bool limitToWalkRadius, QString query,
                                                                 SearchPurpose purpose)
{
    // Held for the whole search: a new configuration may replace the service meanwhile.
    const std::shared_ptr<PlaceSearchService> service = m_searchService;
    // Null until a configuration has been applied by load. Searches skip requireLoadedData, so
    // before a load this failure shows up as a search message.
    if (!service)
        throw StateError(QStringLiteral("The place search is not configured yet."));
    co_return co_await service->search(std::move(baseLocation), limitToWalkRadius, std::move(query), purpose);
}

QCoro::Task<> NoonstrideController::searchPlaces(QString query, bool limitToWalkRadius)
{
    // A lunch search also clears the building-candidate state and searches around the current
    // base, optionally limited to the walk radius.
    m_isSearching = true;
    m_searchMessage = QString();
    m_buildingSearchMessage = QString();
    m_buildingCandidates = {};
    notify();

    try {
        const QList<Place> found =
            co_await askSearchService(m_baseLocation, limitToWalkRadius, query, SearchPurpose::lunchPlace);
        m_searchResults = found;
        // Also cleared when candidates were found: of overlapping searches, the one ending last decides.
        m_searchMessage = found.isEmpty() ? noLunchPlacesMessage() : QString();
    } catch (...) {
        // Failures never escape this coroutine: the message carries the text and the results are
        // emptied.
        m_searchMessage = lunchSearchFailedPrefix() + failureText(std::current_exception());
        m_searchResults = {};
    }

    m_isSearching = false;
    notify();
}

QCoro::Task<> NoonstrideController::searchBaseLocations(QString query)
{
    m_isSearchingBase = true;
    m_baseSearchMessage = QString();
    notify();

    try {
        const QList<Place> found =
            co_await askSearchService(std::nullopt, false, query, SearchPurpose::baseLocation);
        m_baseCandidates = found;
        m_baseSearchMessage = found.isEmpty() ? noBaseCandidatesMessage() : QString();
    } catch (...) {
        // Failures never escape this coroutine: the message carries the text and the candidates
        // are emptied.
        m_baseSearchMessage = baseSearchFailedPrefix() + failureText(std::current_exception());
        m_baseCandidates = {};
    }

    m_isSearchingBase = false;
    notify();
}

QCoro::Task<> NoonstrideController::searchBuildingCandidates(QString query)
{
    m_isSearchingBuildings = true;
    m_buildingSearchMessage = QString();
    notify();

    try {
        // Uses the same purpose as the base search but fills its own list and message, so the two
        // searches do not overwrite each other.
        const QList<Place> found =
            co_await askSearchService(std::nullopt, false, query, SearchPurpose::baseLocation);
        m_buildingCandidates = found;
        m_buildingSearchMessage = found.isEmpty() ? noBuildingCandidatesMessage() : QString();
    } catch (...) {
        m_buildingSearchMessage = buildingSearchFailedPrefix() + failureText(std::current_exception());
        m_buildingCandidates = {};
    }

    m_isSearchingBuildings = false;
    notify();
}

// --- Records ---

QCoro::Task<> NoonstrideController::saveRecord(LunchRecordInput input)
{
    requireLoadedData();
    if (!m_baseLocation)
        throw StateError(QStringLiteral("Base location is not set."));
    const Place &place = input.place;
    // A NaN or infinity has no JSON form and would only fail at the write, after the lists had changed.
    if (!std::isfinite(place.lat()) || !std::isfinite(place.lng()))
        throw Failure(QStringLiteral("The place's latitude and longitude must be finite numbers."));
    // Only a given route distance is checked; without one, the straight-line distance is used
    // instead.
    if (input.routeDistanceMeters && !std::isfinite(*input.routeDistanceMeters))
        throw Failure(QStringLiteral("The route distance must be a finite number."));

    // Taken as a copy, so the record stays tied to this base whatever happens to m_baseLocation
    // later.
    const BaseLocation base = *m_baseLocation;
    const double straight = calculateDistanceMeters(place.lat(), place.lng(), base.lat(), base.lng());
    // Without a measured route the straight line serves as the route: no input and a straight-line
    // distance of 420 m give a route of 420.
    const double route = input.routeDistanceMeters.value_or(straight);
    const qint64 baseFloors = baseVerticalFloorsOf(base);
    const qint64 placeFloors = placeVerticalFloorsOf(place);
    // Merges the place into a new list without touching m_places; `stored` may carry an older id
    // than the input (see upsertPlace).
    const PlaceUpsert upserted = upsertPlace(m_places, place);
    const Place &stored = upserted.stored;
    const double score = calculateDifficultyScore(baseFloors, base.hasElevator(), route, placeFloors,
                                                  place.hasElevator(), input.dineType);
    // A new record takes the clock in microseconds as its id; an edit keeps the id it had.
    const QString id = input.recordId ? *input.recordId : QString::number(m_clock());

    // The record keeps a JSON copy of the place as stored now; re-scoring later reads this copy
    // instead of the places list.
    Json snapshot;
    requireStoredForm(QStringLiteral("The place"), [&] {
        snapshot = stored.toJson();
        (void)snapshot.dump();
    });
    const LunchChallengeRecord record({
        .id = id,
        .baseLocationId = base.id(),
        .placeId = stored.id(),
        .placeSnapshot = std::move(snapshot),
        .visitedAt = input.visitedAt,
        .timeLimitMinutes = input.timeLimitMinutes,
        .dineType = input.dineType,
        .menu = input.menu,
        .price = input.price,
        .paymentMethod = input.paymentMethod,
        .memo = input.memo,
        .straightLineDistanceMeters = straight,
        .routeDistanceMeters = route,
        .baseVerticalFloors = baseFloors,
        .placeVerticalFloors = placeFloors,
        .difficultyScore = score,
        .scoreVersion = currentScoreVersion,
    });
    requireStoredForm(QStringLiteral("The record"), [&] { m_persistence.prepareRecordTexts({record}); });

    // Everything new has a stored form: from here on the lists change.
    m_places = upserted.places;
    // New records go to the front of the list.
    if (!input.recordId) {
        QList<LunchChallengeRecord> next;
        next.reserve(m_records.size() + 1);
        next.append(record);
        next.append(m_records);
        m_records = next;
    } else {
        // An edit of a record that is gone meanwhile is dropped; the place is still stored.
        QList<LunchChallengeRecord> next;
        next.reserve(m_records.size());
        for (const LunchChallengeRecord &existing : m_records)
            next.append(existing.id() == id ? record : existing);
        m_records = next;
    }

    // Each write stores the list current when it starts, with changes of interleaved operations.
    co_await m_persistence.savePlaces(m_places);
    // Records are written only after the places write has succeeded, so a stored record's place is
    // already stored.
    co_await m_persistence.saveRecords(m_records);
    notify();
}

// Handles three cases. A place with the same id is replaced in its position. Otherwise a place
// with the same provider and provider id is replaced under its old id: for a stored {id A,
// provider p, id 7} and an input {id B, p, 7}, the list holds the new data under id A, and that
// copy is returned as stored. Otherwise the place is put first.
NoonstrideController::PlaceUpsert NoonstrideController::upsertPlace(const QList<Place> &places,
                                                                    const Place &place)
{
    const auto sameId = std::find_if(places.cbegin(), places.cend(),
                                     [&](const Place &stored) { return stored.id() == place.id(); });
    if (sameId != places.cend())
        return {replacedAt(places, sameId - places.cbegin(), place), place};

    const auto sameProviderPlace = std::find_if(places.cbegin(), places.cend(), [&](const Place &stored) {
        return stored.provider() == place.provider() && stored.providerPlaceId() == place.providerPlaceId();
    });
    if (sameProviderPlace != places.cend()) {
        // Found again by a later search: keeps the identity it was first stored under.
        const Place renamed = place.copyWith(sameProviderPlace->id());
        return {replacedAt(places, sameProviderPlace - places.cbegin(), renamed), renamed};
    }

    QList<Place> next;
    next.reserve(places.size() + 1);
    next.append(place);
    next.append(places);
    return {next, place};
}

// Measures everything from the record's place snapshot and the given base, so it does not depend
// on m_places.
LunchChallengeRecord NoonstrideController::recalculateRecord(const LunchChallengeRecord &record,
                                                             const BaseLocation &base)
{
    const Place place = Place::fromJson(record.placeSnapshot());
    const double straight = calculateDistanceMeters(place.lat(), place.lng(), base.lat(), base.lng());
    const qint64 baseFloors = baseVerticalFloorsOf(base);
    const qint64 placeFloors = placeVerticalFloorsOf(place);
    // A route of exactly 0 means "not measured" to the re-scoring.
    const double route = record.routeDistanceMeters() == 0.0 ? straight : record.routeDistanceMeters();
    const double score = calculateDifficultyScore(baseFloors, base.hasElevator(), route, placeFloors,
                                                  place.hasElevator(), record.dineType());
    // Only the measured values and the score are replaced; the record's other fields carry over.
    return record.copyWith(baseFloors, placeFloors, score, route, straight);
}

// Returns 0 without any write when no base is set or there are no records. Otherwise it rewrites
// every record even if none changed, and the count covers only those whose measured values or
// version moved.
QCoro::Task<int> NoonstrideController::recalculateScores()
{
    requireLoadedData();
    if (!m_baseLocation || m_records.isEmpty())
        co_return 0;

    const BaseLocation base = *m_baseLocation;
    QList<LunchChallengeRecord> rescored;
    rescored.reserve(m_records.size());
    int changedCount = 0;
    for (const LunchChallengeRecord &record : m_records) {
        rescored.append(recalculateRecord(record, base));
        if (measuredValuesDiffer(record, rescored.constLast()))
            ++changedCount;
    }
    requireStoredForm(QStringLiteral("The re-scored records"),
                      [&] { m_persistence.prepareRecordTexts(rescored); });

    m_records = rescored;
    co_await m_persistence.saveRecords(m_records);
    notify();
    co_return changedCount;
}

QCoro::Task<> NoonstrideController::deleteRecord(QString recordId)
{
    requireLoadedData();
    // The record is kept so that its place can still be found after the record leaves m_records;
    // an unknown id returns without any write.
    const auto found = firstOrNull(filtered(
        m_records, [&recordId](const LunchChallengeRecord &record) { return record.id() == recordId; }));
    if (!found)
        co_return;

    m_records = filtered(m_records,
                         [&recordId](const LunchChallengeRecord &record) { return record.id() != recordId; });
    co_await m_persistence.saveRecords(m_records);
    // The place goes only if no other record still uses it.
    co_await deleteUnusedPlace(found->placeId());
    notify();
}

// Writes only when the place was in the list, so an unknown id costs nothing.
QCoro::Task<> NoonstrideController::deleteUnusedPlace(QString placeId)
{
    const bool stillUsed =
        std::any_of(m_records.cbegin(), m_records.cend(),
                    [&placeId](const LunchChallengeRecord &record) { return record.placeId() == placeId; });
    if (stillUsed)
        co_return;
    const QList<Place> remaining =
        filtered(m_places, [&placeId](const Place &place) { return place.id() != placeId; });
    if (remaining.size() < m_places.size()) {
        m_places = remaining;
        co_await m_persistence.savePlaces(m_places);
    }
}

// Removes the records that match both the place and the base, and returns their count. The place
// itself goes only if no record of another base still uses it. With no match there is no write and
// no notify.
QCoro::Task<int> NoonstrideController::deleteRecordsForPlace(QString placeId, QString baseLocationId)
{
    requireLoadedData();
    const qsizetype countBefore = m_records.size();
    m_records = filtered(m_records, [&](const LunchChallengeRecord &record) {
        return !(record.placeId() == placeId && record.baseLocationId() == baseLocationId);
    });
    const int removed = int(countBefore - m_records.size());
    if (removed == 0)
        co_return 0;

    co_await m_persistence.saveRecords(m_records);
    co_await deleteUnusedPlace(placeId);
    notify();
    co_return removed;
}

// --- Record list views ---

void NoonstrideController::updateSort(RecordSort sort)
{
    // The order is a view setting only; it is not stored.
    m_sort = sort;
    notify();
}

// Sorts a copy; m_records keeps its stored order, with new records first.
QList<LunchChallengeRecord> NoonstrideController::sortedRecordsFor(RecordSort sort) const
{
    switch (sort) {
    case RecordSort::latest:
        return latestFirst(m_records);
    case RecordSort::distance:
        return sortedByDescendingKey(m_records,
                                     [](const LunchChallengeRecord &r) { return r.routeDistanceMeters(); });
    case RecordSort::difficulty:
        return sortedByDescendingKey(m_records,
                                     [](const LunchChallengeRecord &r) { return r.difficultyScore(); });
    }
    // Reached only for a value outside the enum's three cases.
    return m_records;
}

int NoonstrideController::outdatedScoreCount() const
{
    return int(std::count_if(m_records.cbegin(), m_records.cend(), [](const LunchChallengeRecord &record) {
        // Only the stored version is checked; the measured values themselves are not compared.
        return isScoreOutdated(record.scoreVersion());
    }));
}

std::optional<LunchChallengeRecord> NoonstrideController::bestDistanceRecord() const
{
    return firstWithLargestKey(m_records,
                               [](const LunchChallengeRecord &r) { return r.routeDistanceMeters(); });
}

std::optional<LunchChallengeRecord> NoonstrideController::bestDifficultyRecord() const
{
    return firstWithLargestKey(m_records, [](const LunchChallengeRecord &r) { return r.difficultyScore(); });
}

std::optional<PlaceVisits> NoonstrideController::mostVisitedPlace() const
{
    if (m_records.isEmpty())
        return std::nullopt;

    // Identities in the order they first appear, each with its count and the name from its first record.
    QHash<QString, qsizetype> indexOfPlace;
    std::vector<PlaceVisits> visits;
    for (const LunchChallengeRecord &record : m_records) {
        const auto known = indexOfPlace.constFind(record.placeId());
        if (known != indexOfPlace.cend()) {
            ++visits[std::size_t(*known)].visitCount;
            continue;
        }
        // The index into `visits` is stored, so each later visit is counted with a single hash
        // lookup.
        indexOfPlace.insert(record.placeId(), qsizetype(visits.size()));
        visits.push_back({.visitCount = 1,
                          .placeName = json_fields::requiredText(record.placeSnapshot(), "Place", "name")});
    }
    // Only a higher count replaces the best: on a tie the identity that appeared first stays.
    std::size_t best = 0;
    for (std::size_t i = 1; i < visits.size(); ++i) {
        if (visits[i].visitCount > visits[best].visitCount)
            best = i;
    }
    // `visits` has at least one entry here because m_records was checked to be non-empty.
    return visits[best];
}

} // namespace noonstride
