#pragma once

// Places and base locations as QML sees them: a QVariantMap holding the record's JSON keys and values
// ("id", "name", "lat", "lng", ...), so that hosts can pass them into the radar and the map and read
// them back with the record's own reading rules.
#include "records/base_location.h"
#include "records/place.h"

#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace noonstride {

// The values of Place::toJson under the same keys: texts as QString, numbers as double or qint64, a
// missing optional number as null. Fails with JsonWriteError where toJson fails (a non-finite coordinate).
QVariantMap placeToVariantMap(const Place &place);
QVariantMap baseLocationToVariantMap(const BaseLocation &baseLocation);

// The map read by Place::fromJson. Fails with JsonReadError naming the key when the map does not hold the
// stored form, or when one of its values has no JSON form (a date, an object pointer...).
Place placeFromVariantMap(const QVariantMap &map);
BaseLocation baseLocationFromVariantMap(const QVariantMap &map);

// What QML hands over (a map, a JavaScript object, null or undefined), or nullopt when it holds no place:
// null, undefined, not an object, or an object that fails the reading rules. For views that draw what
// they can and treat anything else as absent.
std::optional<Place> placeFromVariant(const QVariant &value);
std::optional<BaseLocation> baseLocationFromVariant(const QVariant &value);

// The JSON value of a QML value and back; the building blocks of the functions above. jsonFromVariant
// fails with JsonReadError on values that have no JSON form.
Json jsonFromVariant(const QVariant &value);
QVariant variantFromJson(const Json &value);

} // namespace noonstride
