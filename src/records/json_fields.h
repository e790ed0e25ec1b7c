#pragma once

// Helpers shared by the record readers and writers. Each reader names the record type and the key in
// its error, and applies one of the stored form's rules: required, lenient (absent or null gives a
// default), or nullable.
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

} // namespace noonstride::json_fields
