#pragma once

// Reading and writing the fields of the records' stored forms. Each reader names the record type and the
// key in its error, and applies one of the stored form's rules: required, lenient (absent or null gives a
// default), or nullable. The compact text the store writes is compact_json_writer.h.
#include "json.h"
#include "precise_date_time.h"

#include <QString>
#include <optional>

namespace noonstride::json_fields {

// The member `key` of `object`, or nullptr when it is absent or null.
const Json *member(const Json &object, const char *key);

[[noreturn]] void fail(const char *type, const char *key, const char *problem);

void requireObject(const Json &value, const char *type);

QString requiredText(const Json &object, const char *type, const char *key);
QString textOrEmpty(const Json &object, const char *type, const char *key);
double requiredReal(const Json &object, const char *type, const char *key);
std::optional<double> optionalReal(const Json &object, const char *type, const char *key);
qint64 requiredInteger(const Json &object, const char *type, const char *key);
std::optional<qint64> optionalInteger(const Json &object, const char *type, const char *key);
bool boolOrTrue(const Json &object, const char *type, const char *key);

// Writers. A real that is not finite has no JSON form and fails the write.
Json text(const QString &value);
Json real(double value, const char *type, const char *key);
Json optionalInteger(const std::optional<qint64> &value);
// ISO 8601 text; a date-time whose text would not read back (invalid, or a year beyond six digits)
// fails the write instead of leaving a stored list that can no longer be read.
Json dateTime(const PreciseDateTime &value, const char *type, const char *key);
QString dateTimeText(const PreciseDateTime &value, const char *type, const char *key);

// The two ways a record writes its stored form. A record lists its keys once, in order, as calls on a
// writer (text, json, dateTime, integer, optionalInteger, real, boolean), so that the JSON object of
// toJson and the compact text of the store (CompactObjectWriter) can never disagree. Both refuse what the
// free writers above refuse, with the same errors, at the same key.

// Builds the JSON object. Keys are appended as given, without the lookup of Json's operator[].
class ObjectBuilder
{
public:
    ObjectBuilder(const char *type, std::size_t keyCount);

    void text(const char *key, const QString &value) { add(key, json_fields::text(value)); }
    void json(const char *key, const Json &value) { add(key, value); }
    void dateTime(const char *key, const PreciseDateTime &value)
    {
        add(key, json_fields::dateTime(value, m_type, key));
    }
    void integer(const char *key, qint64 value) { add(key, value); }
    void optionalInteger(const char *key, const std::optional<qint64> &value)
    {
        add(key, json_fields::optionalInteger(value));
    }
    void real(const char *key, double value) { add(key, json_fields::real(value, m_type, key)); }
    void boolean(const char *key, bool value) { add(key, value); }

    Json take() { return std::move(m_object); }

private:
    void add(const char *key, Json value);

    const char *m_type;
    Json m_object = Json::object();
};

} // namespace noonstride::json_fields
