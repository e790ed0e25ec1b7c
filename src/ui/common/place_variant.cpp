/*
 * Converts between QVariant values from QML and the records' JSON form, walking maps, hashes and
 * lists recursively. Record maps pass through JSON in both directions, so Place and BaseLocation
 * keep their own reading and writing rules. The optional readers unwrap QJSValue and refuse
 * anything that is not a map. They also turn reading errors into nullopt, so views can treat bad
 * input as absent.
 */
#include "place_variant.h"

#include "records/errors.h"

#include <QJSValue>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <cstdint>
#include <limits>

namespace noonstride {

Json jsonFromVariant(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType: // undefined
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        // Every signed integer type widens to qint64 without loss.
        return value.toLongLong();
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong unsignedValue = value.toULongLong();
        // Unsigned values that fit qint64 are stored signed, so 5u and 5 give the same JSON; only
        // values above 9223372036854775807 stay unsigned.
        if (unsignedValue <= qulonglong(std::numeric_limits<qint64>::max()))
            return qint64(unsignedValue);
        return std::uint64_t(unsignedValue);
    }
    // A non-finite number is kept: the record readers refuse it and name the key.
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QVariantMap: {
        // Starting from Json::object() makes an empty map read as {} rather than null.
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            object[it.key().toStdString()] = jsonFromVariant(it.value());
        return object;
    }
    case QMetaType::QVariantHash: {
        Json object = Json::object();
        const QVariantHash hash = value.toHash();
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
            object[it.key().toStdString()] = jsonFromVariant(it.value());
        return object;
    }
    case QMetaType::QVariantList: {
        // Starting from Json::array() makes an empty list read as [] rather than null.
        Json array = Json::array();
        for (const QVariant &element : value.toList())
            array.push_back(jsonFromVariant(element));
        return array;
    }
    case QMetaType::QStringList: {
        Json array = Json::array();
        for (const QString &element : value.toStringList())
            array.push_back(element.toStdString());
        return array;
    }
    default:
        break;
    }
    // A JavaScript value held as such (a `var` property): its plain form is one of the above.
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue script = value.value<QJSValue>();
        // Null and undefined become JSON null without going through toVariant.
        if (script.isNull() || script.isUndefined())
            return nullptr;
        return jsonFromVariant(script.toVariant());
    }
    // Any other type, such as a date or an object pointer, fails here rather than being dropped,
    // so a record is never read with a silently missing value.
    throw JsonReadError(QStringLiteral("A value of type %1 has no JSON form")
                            .arg(QLatin1StringView(value.metaType().name())));
}

QVariant variantFromJson(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    // A discarded value, the marker a failed non-throwing parse leaves, also reads as null.
    case Json::value_t::discarded:
        return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        // Integers stay qint64 and quint64 rather than double, keeping their exact values.
        return qint64(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return quint64(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::object: {
        QVariantMap map;
        for (const auto &[key, member] : value.items())
            map.insert(QString::fromStdString(key), variantFromJson(member));
        return map;
    }
    case Json::value_t::array: {
        QVariantList list;
        // Reserving the size up front avoids repeated growth while elements are appended.
        list.reserve(qsizetype(value.size()));
        for (const Json &element : value)
            list.append(variantFromJson(element));
        return list;
    }
    case Json::value_t::binary:
        break;
    }
    // Only binary values reach this point, because every other case returns inside the switch.
    throw JsonWriteError(QStringLiteral("Binary JSON values have no QML form"));
}

QVariantMap placeToVariantMap(const Place &place)
{
    // Passing through JSON gives the map exactly the keys and value forms of toJson.
    return variantFromJson(place.toJson()).toMap();
}

QVariantMap baseLocationToVariantMap(const BaseLocation &baseLocation)
{
    return variantFromJson(baseLocation.toJson()).toMap();
}

Place placeFromVariantMap(const QVariantMap &map)
{
    return Place::fromJson(jsonFromVariant(map));
}

BaseLocation baseLocationFromVariantMap(const QVariantMap &map)
{
    return BaseLocation::fromJson(jsonFromVariant(map));
}

namespace {

// The plain form of a value that QML may hand over wrapped in a QJSValue.
QVariant unwrapped(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

template<typename Record> std::optional<Record> readOptional(const QVariant &value)
{
    const QVariant plain = unwrapped(value);
    const int type = plain.metaType().id();
    // Anything other than a map or hash, including null and undefined after unwrapping, reads as
    // absent without trying fromJson.
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash)
        return std::nullopt;
    try {
        return Record::fromJson(jsonFromVariant(plain));
    } catch (const JsonReadError &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Place> placeFromVariant(const QVariant &value)
{
    return readOptional<Place>(value);
}

std::optional<BaseLocation> baseLocationFromVariant(const QVariant &value)
{
    return readOptional<BaseLocation>(value);
}

} // namespace noonstride
