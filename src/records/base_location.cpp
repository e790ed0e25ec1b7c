/*
 * Converts a BaseLocation to and from its stored JSON object, with both directions using the same
 * key names.
 */
#include "base_location.h"

#include "json_fields.h"

namespace noonstride {

using namespace json_fields;

namespace {
// Type name handed with each key to the field helpers.
constexpr const char *type = "BaseLocation";
}

BaseLocation BaseLocation::copyWith(QString id) const
{
    // Copies every field, so only the identity differs from this base.
    Fields copy = m;
    copy.id = std::move(id);
    return BaseLocation(std::move(copy));
}

Json BaseLocation::toJson() const
{
    Json object = Json::object();
    object["id"] = text(m.id);
    object["name"] = text(m.name);
    object["lat"] = real(m.lat, type, "lat");
    object["lng"] = real(m.lng, type, "lng");
    object["floorLabel"] = text(m.floorLabel);
    object["floorNumber"] = optionalInteger(m.floorNumber);
    object["entryFloorLabel"] = text(m.entryFloorLabel);
    object["entryFloorNumber"] = optionalInteger(m.entryFloorNumber);
    object["hasElevator"] = m.hasElevator;
    object["elevatorRideCount"] = optionalInteger(m.elevatorRideCount);
    object["memo"] = text(m.memo);
    return object;
}

BaseLocation BaseLocation::fromJson(const Json &object)
{
    // Checked before any key is read.
    requireObject(object, type);
    // Only id, name, lat and lng are required. A missing label or memo reads as empty text, a
    // missing hasElevator reads as true, and a missing number reads as none.
    return BaseLocation({
        .id = requiredText(object, type, "id"),
        .name = requiredText(object, type, "name"),
        .lat = requiredReal(object, type, "lat"),
        .lng = requiredReal(object, type, "lng"),
        .floorLabel = textOrEmpty(object, type, "floorLabel"),
        .floorNumber = optionalInteger(object, type, "floorNumber"),
        .entryFloorLabel = textOrEmpty(object, type, "entryFloorLabel"),
        .entryFloorNumber = optionalInteger(object, type, "entryFloorNumber"),
        .hasElevator = boolOrTrue(object, type, "hasElevator"),
        .elevatorRideCount = optionalInteger(object, type, "elevatorRideCount"),
        .memo = textOrEmpty(object, type, "memo"),
    });
}

} // namespace noonstride
