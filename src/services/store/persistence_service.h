#pragma once

#include "records/base_location.h"
#include "records/lunch_challenge_record.h"
#include "records/place.h"
#include "services/store/preferences_store.h"

#include <QList>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// Keeps the places, the records and the base location as compact JSON texts under the keys "places",
// "records" and "base_location". Loading is strict: unreadable stored text fails the whole load and is
// left as it is.
//
// The store rewrites every record on each change, and a record keeps its text once written; right after a
// load none has it yet, so the first save would write them all. The loaded records' text is therefore
// prepared on an idle-priority thread after each load, so that the first save usually only copies it.
class PersistenceService
{
public:
    static constexpr const char *recordsKey = "records";
    static constexpr const char *placesKey = "places";
    static constexpr const char *baseLocationKey = "base_location";

    explicit PersistenceService(PreferencesStore &store);
    ~PersistenceService();
    PersistenceService(const PersistenceService &) = delete;
    PersistenceService &operator=(const PersistenceService &) = delete;

    QCoro::Task<std::optional<BaseLocation>> loadBaseLocation();
    QCoro::Task<QList<Place>> loadPlaces();
    QCoro::Task<QList<LunchChallengeRecord>> loadRecords();
    QCoro::Task<> saveBaseLocation(BaseLocation base);
    QCoro::Task<> savePlaces(QList<Place> places);
    QCoro::Task<> saveRecords(QList<LunchChallengeRecord> records);
    QCoro::Task<> deleteBaseLocation();

    // The stored forms: the JSON text the preferences store keeps for each key, and the values read back.
    static QByteArray encodePlaces(const QList<Place> &places);
    static QByteArray encodeRecords(const QList<LunchChallengeRecord> &records);
    static QByteArray encodeBaseLocation(const BaseLocation &base);
    static QList<Place> decodePlaces(const QByteArray &text);
    static QList<LunchChallengeRecord> decodeRecords(const QByteArray &text);
    static std::optional<BaseLocation> decodeBaseLocation(const QByteArray &text);

    // For tests and benchmarks only: blocks until the text of the last loaded records is prepared, so that
    // a checked or measured save starts from the same state every time.
    void waitForPreparedRecords();

private:
    void prepareInBackground(QList<LunchChallengeRecord> records);
    void stopPreparing();

    PreferencesStore &m_store;
    std::unique_ptr<QThread> m_preparer;
    std::shared_ptr<std::atomic_bool> m_stopPreparing;
};

} // namespace noonstride
