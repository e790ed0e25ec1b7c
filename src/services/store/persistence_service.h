#pragma once

#include "records/base_location.h"
#include "records/lunch_challenge_record.h"
#include "records/place.h"
#include "services/store/preferences_store.h"
#include "services/store/record_text_cache.h"

#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// Keeps the places, the records and the base location as compact JSON texts under the keys "places",
// "records" and "base_location". Loading is strict: unreadable stored text fails the whole load and is
// left as it is. The records' texts are kept between saves (record_text_cache.h).
class PersistenceService
{
public:
    static constexpr const char *recordsKey = "records";
    static constexpr const char *placesKey = "places";
    static constexpr const char *baseLocationKey = "base_location";

    explicit PersistenceService(PreferencesStore &store);
    PersistenceService(const PersistenceService &) = delete;
    PersistenceService &operator=(const PersistenceService &) = delete;

    QCoro::Task<std::optional<BaseLocation>> loadBaseLocation();
    QCoro::Task<QList<Place>> loadPlaces();
    QCoro::Task<QList<LunchChallengeRecord>> loadRecords();
    QCoro::Task<> saveBaseLocation(BaseLocation base);
    QCoro::Task<> savePlaces(QList<Place> places);
    QCoro::Task<> saveRecords(QList<LunchChallengeRecord> records);
    QCoro::Task<> deleteBaseLocation();

    // Writes and keeps the stored text of each record not written yet, for the save that follows; fails
    // as writing the record does (JsonWriteError, or the JSON library's error for text that is not UTF-8),
    // before anything is stored.
    void prepareRecordTexts(const QList<LunchChallengeRecord> &records);

    // The stored forms: the JSON text the preferences store keeps for each key, and the values read back.
    static QByteArray encodePlaces(const QList<Place> &places);
    static QByteArray encodeRecords(const QList<LunchChallengeRecord> &records);
    static QByteArray encodeBaseLocation(const BaseLocation &base);
    static QList<Place> decodePlaces(const QByteArray &text);
    static QList<LunchChallengeRecord> decodeRecords(const QByteArray &text);
    static std::optional<BaseLocation> decodeBaseLocation(const QByteArray &text);

    // For tests and benchmarks only: blocks until the text of the last loaded records is prepared, so that
    // a checked or measured save starts from the same state every time.
    void waitForPreparedRecords() { m_recordTexts.waitForPreparation(); }

private:
    PreferencesStore &m_store;
    RecordTextCache m_recordTexts;
};

} // namespace noonstride
