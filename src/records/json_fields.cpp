/*
 * Implements the field readers and writers for the records' stored forms. Each reader looks up a
 * member and treats absent and null alike. It then checks the JSON kind and throws JsonReadError
 * worded as `Type: "key" problem`. The writers turn values into Json and throw JsonWriteError for
 * a non-finite real, or for a date-time whose ISO text does not read back. ObjectBuilder appends
 * members in call order into an object reserved for the expected key count.
 */
#include "json_fields.h"

#include "errors.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace noonstride::json_fields {
namespace {

// Truncates a JSON number toward zero; fails when the value has no 64-bit integer form.
qint64 toInteger(const Json &value, const char *type, const char *key)
{
    // A signed integer needs no range check.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        // An unsigned value fits only up to the qint64 maximum, so 9223372036854775808 fails and
        // 42 gives 42.
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            fail(type, key, "is out of the integer range");
        return qint64(unsignedValue);
    }
    if (value.is_number_float()) {
        // Truncation toward zero: 3.9 gives 3, -3.9 gives -3, and 1e19 is refused.
        const double real = std::trunc(value.get<double>());
        // 2^63 is the first double past the range; -2^63 is still inside it.
        if (!std::isfinite(real) || real >= 9223372036854775808.0 || real < -9223372036854775808.0)
            fail(type, key, "is out of the integer range");
        return qint64(real);
    }
    fail(type, key, "must be a number");
}

// Integer JSON is accepted too and converted to double; any non-number fails before the finiteness
// check.
double toReal(const Json &value, const char *type, const char *key)
{
    if (!value.is_number())
        fail(type, key, "must be a number");
    const double real = value.get<double>();
    if (!std::isfinite(real))
        fail(type, key, "must be a finite number");
    return real;
}

} // namespace

const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

void fail(const char *type, const char *key, const char *problem)
{
    // For example, fail("LunchChallengeRecord", "price", "must be a number") throws
    // `LunchChallengeRecord: "price" must be a number`.
    throw JsonReadError(
        QStringLiteral("%1: \"%2\" %3")
            .arg(QLatin1StringView(type), QLatin1StringView(key), QLatin1StringView(problem)));
}

void requireObject(const Json &value, const char *type)
{
    if (!value.is_object())
        throw JsonReadError(QStringLiteral("%1: expected a JSON object").arg(QLatin1StringView(type)));
}

QString requiredText(const Json &object, const char *type, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        fail(type, key, "is required");
    if (!value->is_string())
        fail(type, key, "must be a text");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

// Lenient rule: an absent or null member gives an empty string, but a member of the wrong kind
// still fails.
QString textOrEmpty(const Json &object, const char *type, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return {};
    if (!value->is_string())
        fail(type, key, "must be a text");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

double requiredReal(const Json &object, const char *type, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        fail(type, key, "is required");
    return toReal(*value, type, key);
}

std::optional<double> optionalReal(const Json &object, const char *type, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    return toReal(*value, type, key);
}

qint64 requiredInteger(const Json &object, const char *type, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        fail(type, key, "is required");
    return toInteger(*value, type, key);
}

std::optional<qint64> optionalInteger(const Json &object, const char *type, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    return toInteger(*value, type, key);
}

// An absent or null member counts as true; only an explicit false gives false.
bool boolOrTrue(const Json &object, const char *type, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return true;
    if (!value->is_boolean())
        fail(type, key, "must be a boolean");
    return value->get<bool>();
}

Json text(const QString &value)
{
    return value.toStdString();
}

Json real(double value, const char *type, const char *key)
{
    if (!std::isfinite(value))
        throw JsonWriteError(QStringLiteral("%1: \"%2\" is not a finite number and cannot be stored")
                                 .arg(QLatin1StringView(type), QLatin1StringView(key)));
    return value;
}

Json optionalInteger(const std::optional<qint64> &value)
{
    // An empty optional is written as JSON null, which optionalInteger reads back as absent, so
    // the value round-trips.
    return value ? Json(*value) : Json(nullptr);
}

QString dateTimeText(const PreciseDateTime &value, const char *type, const char *key)
{
    QString written = value.toIso8601();
    // The text must parse back to an equal value; a failed parse also counts as unequal, so a
    // value that would make the stored list unreadable is refused here.
    if (!value.isValid() || PreciseDateTime::parseIso8601(written) != value)
        throw JsonWriteError(QStringLiteral("%1: \"%2\" is not a valid date-time and cannot be stored")
                                 .arg(QLatin1StringView(type), QLatin1StringView(key)));
    return written;
}

Json dateTime(const PreciseDateTime &value, const char *type, const char *key)
{
    return dateTimeText(value, type, key).toStdString();
}

ObjectBuilder::ObjectBuilder(const char *type, std::size_t keyCount) : m_type(type)
{
    // The underlying vector is reserved up front, so appending keyCount members never reallocates;
    // LunchChallengeRecord passes 17.
    m_object.get_ref<Json::object_t &>().reserve(keyCount);
}

void ObjectBuilder::add(const char *key, Json value)
{
    // Every key of a stored form is written once, so the append needs no search for an existing key.
    m_object.get_ref<Json::object_t &>().Container::emplace_back(key, std::move(value));
}

} // namespace noonstride::json_fields
