/*
 * Turns the places, the records and the base location into compact JSON text and back, and moves
 * that text through a PreferencesStore under three fixed keys. Each value is encoded completely
 * before any store call, so a value without a JSON form throws JsonWriteError and nothing is
 * written. Decoding is strict. Empty text means no value, and any parse or shape error throws
 * JsonReadError naming the key and, for lists, the element index. Records go through
 * RecordTextCache: loadRecords starts preparing their texts in the background, and saveRecords
 * takes pieces from it and writes them with writeTextPieces.
 */
#include "persistence_service.h"

#include "records/errors.h"

#include <string>

namespace noonstride {
namespace {

// The JSON library refuses to write text that is not UTF-8.
[[noreturn]] void failWriting(const char *key, const Json::exception &error)
{
    // The message reads, for example, Cannot write "records" as JSON: <the library's message>.
    throw JsonWriteError(QStringLiteral("Cannot write \"%1\" as JSON: %2")
                             .arg(QLatin1StringView(key), QString::fromUtf8(error.what())));
}

// Compact JSON (no white space between tokens), UTF-8 as it is.
QByteArray writeCompact(const Json &value, const char *key)
{
    try {
        // dump without an indent gives the compact form, and it throws for strings that are not
        // UTF-8.
        const std::string text = value.dump();
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const Json::exception &error) {
        // failWriting never returns, so no return follows.
        failWriting(key, error);
    }
}

Json parseStored(const QByteArray &text, const char *key)
{
    try {
        // The whole byte range must be one JSON value; text left over after it is a parse error.
        return Json::parse(text.constData(), text.constData() + text.size());
    } catch (const Json::exception &error) {
        throw JsonReadError(QStringLiteral("Stored \"%1\" is not valid JSON: %2")
                                .arg(QLatin1StringView(key), QString::fromUtf8(error.what())));
    }
}

template<typename Value> QByteArray encodeList(const QList<Value> &values, const char *key)
{
    // Every element is written before anything is returned, so a value without a JSON form
    // (JsonWriteError) fails the save before the store is touched. The text is written straight from
    // the values, the same bytes as the dump of the array of their toJson objects.
    QByteArray text;
    try {
        text.append('[');
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                text.append(',');
            // Each value appends its own compact JSON straight into `text`, with no Json object
            // built in between.
            values[i].appendCompactJson(text);
            // After the first element the size is estimated from it. If "[" plus the first element
            // is 121 bytes and there are 1000 values, 121 * 1000 + 1000 = 122000 bytes are
            // reserved, assuming the other elements are of similar size and leaving room for the
            // commas.
            if (i == 0)
                text.reserve(text.size() * values.size() + values.size());
        }
        text.append(']');
    } catch (const Json::exception &error) {
        failWriting(key, error);
    }
    return text;
}

// Reads every element with `read`; the first element that cannot be read fails the whole list.
template<typename Value, typename Read>
QList<Value> decodeList(const QByteArray &text, const char *key, Read read)
{
    // Empty text is read as an empty list, not as an error.
    if (text.isEmpty())
        return {};
    Json document = parseStored(text, key);
    if (!document.is_array())
        throw JsonReadError(QStringLiteral("Stored \"%1\": expected a JSON array, found %2")
                                .arg(QLatin1StringView(key), QLatin1StringView(document.type_name())));

    // A mutable reference to the array lets each element be moved into `read` instead of copied.
    auto &elements = document.get_ref<Json::array_t &>();
    QList<Value> result;
    result.reserve(qsizetype(elements.size()));
    for (std::size_t index = 0; index < elements.size(); ++index) {
        Json &element = elements[index];
        if (!element.is_object())
            throw JsonReadError(QStringLiteral("Stored \"%1\"[%2]: expected a JSON object, found %3")
                                    .arg(QLatin1StringView(key))
                                    .arg(index)
                                    .arg(QLatin1StringView(element.type_name())));
        // Element errors are rethrown with the key and the index, e.g. Stored "places"[3]:
        // <message>.
        try {
            result.append(read(std::move(element)));
        } catch (const JsonReadError &error) {
            throw JsonReadError(QStringLiteral("Stored \"%1\"[%2]: %3")
                                    .arg(QLatin1StringView(key))
                                    .arg(index)
                                    .arg(error.message()));
        }
    }
    return result;
}

} // namespace

PersistenceService::PersistenceService(PreferencesStore &store) : m_store(store) {}

void PersistenceService::prepareRecordTexts(const QList<LunchChallengeRecord> &records)
{
    m_recordTexts.prepare(records);
}

QByteArray PersistenceService::encodePlaces(const QList<Place> &places)
{
    return encodeList(places, placesKey);
}

QByteArray PersistenceService::encodeRecords(const QList<LunchChallengeRecord> &records)
{
    return encodeList(records, recordsKey);
}

QByteArray PersistenceService::encodeBaseLocation(const BaseLocation &base)
{
    return writeCompact(base.toJson(), baseLocationKey);
}

QList<Place> PersistenceService::decodePlaces(const QByteArray &text)
{
    return decodeList<Place>(text, placesKey, [](Json &&object) { return Place::fromJson(object); });
}

QList<LunchChallengeRecord> PersistenceService::decodeRecords(const QByteArray &text)
{
    // The rvalue fromJson moves each place snapshot out of the parsed document instead of copying it.
    return decodeList<LunchChallengeRecord>(
        text, recordsKey, [](Json &&object) { return LunchChallengeRecord::fromJson(std::move(object)); });
}

std::optional<BaseLocation> PersistenceService::decodeBaseLocation(const QByteArray &text)
{
    // As with the lists, empty stored text means no value.
    if (text.isEmpty())
        return std::nullopt;
    const Json document = parseStored(text, baseLocationKey);
    if (!document.is_object())
        throw JsonReadError(
            QStringLiteral("Stored \"%1\": expected a JSON object, found %2")
                .arg(QLatin1StringView(baseLocationKey), QLatin1StringView(document.type_name())));
    try {
        // A JSON object whose fields BaseLocation::fromJson rejects is reported under the key
        // below.
        return BaseLocation::fromJson(document);
    } catch (const JsonReadError &error) {
        throw JsonReadError(
            QStringLiteral("Stored \"%1\": %2").arg(QLatin1StringView(baseLocationKey), error.message()));
    }
}

QCoro::Task<std::optional<BaseLocation>> PersistenceService::loadBaseLocation()
{
    const std::optional<QByteArray> text = co_await m_store.readText(QString::fromLatin1(baseLocationKey));
    // A key never written, or removed, gives no base location rather than an error.
    if (!text)
        co_return std::nullopt;
    co_return decodeBaseLocation(*text);
}

QCoro::Task<QList<Place>> PersistenceService::loadPlaces()
{
    const std::optional<QByteArray> text = co_await m_store.readText(QString::fromLatin1(placesKey));
    if (!text)
        co_return QList<Place>();
    co_return decodePlaces(*text);
}

QCoro::Task<QList<LunchChallengeRecord>> PersistenceService::loadRecords()
{
    const std::optional<QByteArray> text = co_await m_store.readText(QString::fromLatin1(recordsKey));
    if (!text)
        co_return QList<LunchChallengeRecord>();
    QList<LunchChallengeRecord> records = decodeRecords(*text);
    // A copy of the list goes to the cache. Copies share their records' fields, so the texts
    // prepared for it are found again when these same records are saved.
    m_recordTexts.prepareInBackground(records);
    co_return records;
}

QCoro::Task<> PersistenceService::saveBaseLocation(BaseLocation base)
{
    QByteArray text = encodeBaseLocation(base);
    co_await m_store.writeText(QString::fromLatin1(baseLocationKey), std::move(text));
}

QCoro::Task<> PersistenceService::savePlaces(QList<Place> places)
{
    QByteArray text = encodePlaces(places);
    co_await m_store.writeText(QString::fromLatin1(placesKey), std::move(text));
}

QCoro::Task<> PersistenceService::saveRecords(QList<LunchChallengeRecord> records)
{
    // Every record is written before anything is stored, as in encodeList.
    QList<QByteArray> pieces;
    try {
        // listPieces writes the texts of records not kept yet. The JSON library's error for
        // non-UTF-8 text is turned into JsonWriteError here, before the store is called.
        pieces = m_recordTexts.listPieces(records);
    } catch (const Json::exception &error) {
        failWriting(recordsKey, error);
    }
    // The pieces are "[", the record texts with "," between them, and "]", written as one value.
    co_await m_store.writeTextPieces(QString::fromLatin1(recordsKey), std::move(pieces));
}

QCoro::Task<> PersistenceService::deleteBaseLocation()
{
    co_await m_store.remove(QString::fromLatin1(baseLocationKey));
}

} // namespace noonstride
