#pragma once

// Test doubles around NoonstrideController: an in-memory preferences store that records every write and
// can fail or hold one, a search service whose answers the test gives, an in-memory asset bundle, and a
// harness wiring them to a controller with the real PersistenceService and LocalConfigService.

#include "controller/noonstride_controller.h"
#include "records/errors.h"
#include "services/config/local_config_service.h"
#include "services/search/mock_place_search_service.h"
#include "services/search/place_search_service.h"
#include "services/store/persistence_service.h"
#include "services/store/preferences_store.h"
#include "temp_dir.h"

#include <QEventLoop>
#include <QMap>
#include <QStringList>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <qcoro/qcorotask.h>
#include <vector>

// Readable QString values in assertion messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace noonstride::test {

// A point where a coroutine waits until the test opens it; opening resumes the waiters at once.
class Gate
{
public:
    bool isOpen() const { return m_open; }
    bool hasWaiters() const { return !m_waiters.empty(); }
    void open()
    {
        m_open = true;
        const auto waiters = std::exchange(m_waiters, {});
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    struct Awaiter
    {
        Gate &gate;
        bool await_ready() const { return gate.m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate.m_waiters.push_back(waiter); }
        void await_resume() const {}
    };
    Awaiter wait() { return Awaiter{*this}; }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// Keeps values in memory and logs every completed operation as "write <key>", "remove <key>" or
// "failed write <key>". A write can be made to fail, and any operation on a key can be held at a gate.
class RecordingPreferencesStore : public PreferencesStore
{
public:
    QMap<QString, QByteArray> values;
    QStringList log;

    int writeCount(const QString &key) const { return int(log.count(QStringLiteral("write ") + key)); }

    // The next write (or removal) of `key` fails with StoreError and leaves the value as it was.
    void failNextWrite(const QString &key) { m_failWrite.append(key); }
    // Every read of `key` fails until cleared.
    void failReads(const QString &key) { m_failRead.append(key); }
    void clearReadFailures() { m_failRead.clear(); }
    // The next operation on `key` waits until the returned gate is opened.
    std::shared_ptr<Gate> holdNext(const QString &key)
    {
        auto gate = std::make_shared<Gate>();
        m_holds.insert(key, gate);
        return gate;
    }

    QCoro::Task<std::optional<QByteArray>> readText(QString key) override
    {
        co_await waitIfHeld(key);
        if (m_failRead.contains(key))
            throw StoreError(QStringLiteral("cannot read %1").arg(key));
        const auto it = values.constFind(key);
        if (it == values.cend())
            co_return std::nullopt;
        co_return *it;
    }

    QCoro::Task<> writeText(QString key, QByteArray text) override
    {
        co_await waitIfHeld(key);
        throwIfFailing(QStringLiteral("write"), key);
        values.insert(key, text);
        log.append(QStringLiteral("write ") + key);
    }

    QCoro::Task<> remove(QString key) override
    {
        co_await waitIfHeld(key);
        throwIfFailing(QStringLiteral("remove"), key);
        values.remove(key);
        log.append(QStringLiteral("remove ") + key);
    }

private:
    QCoro::Task<> waitIfHeld(QString key)
    {
        if (const std::shared_ptr<Gate> gate = m_holds.take(key))
            co_await gate->wait();
    }
    void throwIfFailing(const QString &operation, const QString &key)
    {
        if (m_failWrite.removeOne(key)) {
            log.append(QStringLiteral("failed %1 %2").arg(operation, key));
            throw StoreError(QStringLiteral("disk full while writing %1").arg(key));
        }
    }

    QStringList m_failWrite;
    QStringList m_failRead;
    QMap<QString, std::shared_ptr<Gate>> m_holds;
};

struct SearchCall
{
    std::optional<BaseLocation> baseLocation;
    bool limitToWalkRadius = false;
    QString query;
    SearchPurpose purpose = SearchPurpose::lunchPlace;
};

// Each search waits until the test finishes or fails it by its call index.
class ScriptedSearchService : public PlaceSearchService
{
public:
    QList<SearchCall> calls;

    QCoro::Task<QList<Place>> search(std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                     QString query, SearchPurpose purpose) override
    {
        calls.append({baseLocation, limitToWalkRadius, query, purpose});
        const auto pending = std::make_shared<Pending>();
        m_pending.push_back(pending);
        co_await pending->gate.wait();
        if (pending->failure)
            throw Failure(*pending->failure);
        co_return pending->result;
    }

    void finish(int call, QList<Place> result)
    {
        m_pending.at(std::size_t(call))->result = std::move(result);
        m_pending.at(std::size_t(call))->gate.open();
    }
    void fail(int call, QString message)
    {
        m_pending.at(std::size_t(call))->failure = std::move(message);
        m_pending.at(std::size_t(call))->gate.open();
    }

private:
    struct Pending
    {
        Gate gate;
        QList<Place> result;
        std::optional<QString> failure;
    };
    std::vector<std::shared_ptr<Pending>> m_pending;
};

// What the controller's factory builds: a service object of its own that asks the shared scripted one.
class ForwardingSearchService : public PlaceSearchService
{
public:
    explicit ForwardingSearchService(ScriptedSearchService &target, int *alive)
        : m_target(target), m_alive(alive)
    {
        ++*m_alive;
    }
    ~ForwardingSearchService() override { --*m_alive; }

    QCoro::Task<QList<Place>> search(std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                     QString query, SearchPurpose purpose) override
    {
        co_return co_await m_target.search(std::move(baseLocation), limitToWalkRadius, std::move(query),
                                           purpose);
    }

private:
    ScriptedSearchService &m_target;
    int *m_alive;
};

class MemoryAssetBundle : public AssetBundle
{
public:
    QMap<QString, QString> files;
    bool failManifest = false;

    QCoro::Task<QStringList> listAssets() override
    {
        if (failManifest)
            throw Failure(QStringLiteral("asset manifest is unreadable"));
        co_return files.keys();
    }
    QCoro::Task<QString> loadText(QString path) override { co_return files.value(path); }
};

// The result of a task run to its end: its value or its failure.
template<typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
};
template<> struct Outcome<void>
{
    std::exception_ptr failure;
    bool done = false;
};

template<typename T> QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T> *outcome, QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            outcome->value = co_await task;
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}

// Runs the task to its end and gives its outcome (QCoro::waitFor never returns when a task fails).
template<typename T> Outcome<T> outcomeOf(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    QEventLoop loop;
    settle(std::move(task), &outcome, &loop);
    if (!outcome.done)
        loop.exec();
    return outcome;
}

// Runs the task to its end and gives its value, rethrowing its failure.
template<typename T> T run(QCoro::Task<T> task)
{
    Outcome<T> outcome = outcomeOf(std::move(task));
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// The message of the failure a task ended with, or none when it succeeded.
template<typename T> std::optional<QString> failureOf(QCoro::Task<T> task)
{
    Outcome<T> outcome = outcomeOf(std::move(task));
    if (!outcome.failure)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const Failure &failure) {
        return failure.message();
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    }
}

// 2026-01-02 03:10:00.123456 UTC.
inline constexpr qint64 pinnedNowMicros = 1'767'323'400'123'456;

inline PreciseDateTime localTime(int day, int hour, int minute = 0, int microsecond = 0)
{
    return PreciseDateTime::fromDateTime(QDate(2026, 1, day), hour, minute, 0, microsecond);
}

inline Place place(const QString &id, const QString &name, double lat, double lng, Place::Fields extra = {})
{
    extra.id = id;
    extra.provider = extra.provider.isEmpty() ? QStringLiteral("yahoo") : extra.provider;
    extra.providerPlaceId = extra.providerPlaceId.isEmpty() ? id : extra.providerPlaceId;
    extra.name = name;
    extra.lat = lat;
    extra.lng = lng;
    return Place(std::move(extra));
}

// A record as stored earlier, with the given measured values (not necessarily the current rules' result).
inline LunchChallengeRecord storedRecord(const QString &id, const QString &baseId, const Place &visited,
                                         LunchChallengeRecord::Fields extra = {})
{
    extra.id = id;
    extra.baseLocationId = baseId;
    extra.placeId = visited.id();
    extra.placeSnapshot = visited.toJson();
    if (!extra.visitedAt.isValid())
        extra.visitedAt = localTime(2, 12);
    if (extra.timeLimitMinutes == 0)
        extra.timeLimitMinutes = 60;
    if (extra.scoreVersion == 0)
        extra.scoreVersion = 2;
    return LunchChallengeRecord(std::move(extra));
}

// The office base used by most tests: floor 12, entrance on 1, elevator.
inline BaseLocation officeBase(const QString &id = QStringLiteral("base-1"))
{
    return BaseLocation({.id = id,
                         .name = QStringLiteral("本社"),
                         .lat = 35.68968,
                         .lng = 139.69173,
                         .floorLabel = QStringLiteral("12F"),
                         .floorNumber = 12,
                         .entryFloorLabel = QStringLiteral("1F"),
                         .entryFloorNumber = 1,
                         .hasElevator = true});
}

// A controller over the recording store, the real persistence and configuration services, and the
// scripted search service. Notifications are counted.
struct ControllerHarness
{
    RecordingPreferencesStore store;
    PersistenceService persistence{store};
    MemoryAssetBundle assets;
    LocalConfigService configService{assets, LocalConfigService::Defaults{
                                                 .apiBaseUrl = QStringLiteral("https://backend.invalid"),
                                                 .googleWebClientId = QStringLiteral("web-client"),
                                                 .googleMacosClientId = QStringLiteral("desktop-client"),
                                             }};
    ScriptedSearchService search;
    // Searches answered at once by the program's built-in mock provider instead of `search`.
    bool useMockProvider = false;
    QList<SearchConfig> searchConfigs;
    int searchServicesAlive = 0;
    TempDir dataDir;
    qint64 nowMicros = pinnedNowMicros;
    NoonstrideController controller{{
        .configService = configService,
        .persistence = persistence,
        .preferences = store,
        .makeSearchService = [this](const SearchConfig &config) -> std::unique_ptr<PlaceSearchService> {
            searchConfigs.append(config);
            if (useMockProvider)
                return std::make_unique<MockPlaceSearchService>();
            return std::make_unique<ForwardingSearchService>(search, &searchServicesAlive);
        },
        .dataFolder = dataDir.filePath(QStringLiteral("data")),
        .clock = [this] { return nowMicros; },
    }};
    int notifications = 0;

    ControllerHarness()
    {
        QObject::connect(&controller, &NoonstrideController::changed, [this] { ++notifications; });
    }

    void storeBase(const BaseLocation &base)
    {
        store.values.insert(QStringLiteral("base_location"), PersistenceService::encodeBaseLocation(base));
    }
    void storePlaces(const QList<Place> &places)
    {
        store.values.insert(QStringLiteral("places"), PersistenceService::encodePlaces(places));
    }
    void storeRecords(const QList<LunchChallengeRecord> &records)
    {
        store.values.insert(QStringLiteral("records"), PersistenceService::encodeRecords(records));
    }

    // Stores the given state, loads it, and starts counting notifications and writes afresh.
    void loadWith(const std::optional<BaseLocation> &base, const QList<Place> &places = {},
                  const QList<LunchChallengeRecord> &records = {})
    {
        if (base)
            storeBase(*base);
        storePlaces(places);
        storeRecords(records);
        run(controller.load());
        notifications = 0;
        store.log.clear();
    }

    QList<Place> storedPlaces() const
    {
        return PersistenceService::decodePlaces(store.values.value("places"));
    }
    QList<LunchChallengeRecord> storedRecords() const
    {
        return PersistenceService::decodeRecords(store.values.value("records"));
    }
    std::optional<BaseLocation> storedBase() const
    {
        return PersistenceService::decodeBaseLocation(store.values.value("base_location"));
    }
};

inline QStringList idsOf(const QList<LunchChallengeRecord> &records)
{
    QStringList ids;
    for (const auto &record : records)
        ids.append(record.id());
    return ids;
}

inline QStringList idsOf(const QList<Place> &places)
{
    QStringList ids;
    for (const auto &p : places)
        ids.append(p.id());
    return ids;
}

} // namespace noonstride::test
