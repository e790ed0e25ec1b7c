#include "place.h"

#include "json_fields.h"

namespace noonstride {

using namespace json_fields;

namespace {
constexpr const char *type = "Place";
}

Place Place::copyWith(QString id) const
{
    Fields copy = m;
    copy.id = std::move(id);
    return Place(std::move(copy));
}

Json Place::toJson() const
{
    Json object = Json::object();
    object["id"] = text(m.id);
    object["provider"] = text(m.provider);
    object["providerPlaceId"] = text(m.providerPlaceId);
    object["name"] = text(m.name);
    object["lat"] = real(m.lat, type, "lat");
    object["lng"] = real(m.lng, type, "lng");
    object["address"] = text(m.address);
    object["buildingName"] = text(m.buildingName);
    object["floorLabel"] = text(m.floorLabel);
    object["floorNumber"] = optionalInteger(m.floorNumber);
    object["entranceFloorLabel"] = text(m.entranceFloorLabel);
    object["entranceFloorNumber"] = optionalInteger(m.entranceFloorNumber);
    object["hasElevator"] = m.hasElevator;
    object["elevatorRideCount"] = optionalInteger(m.elevatorRideCount);
    object["category"] = text(m.category);
    object["rawPayload"] = text(m.rawPayload);
    return object;
}

Place Place::fromJson(const Json &object)
{
    requireObject(object, type);
    return Place({
        .id = requiredText(object, type, "id"),
        .provider = requiredText(object, type, "provider"),
        .providerPlaceId = requiredText(object, type, "providerPlaceId"),
        .name = requiredText(object, type, "name"),
        .lat = requiredReal(object, type, "lat"),
        .lng = requiredReal(object, type, "lng"),
        .address = textOrEmpty(object, type, "address"),
        .buildingName = textOrEmpty(object, type, "buildingName"),
        .floorLabel = textOrEmpty(object, type, "floorLabel"),
        .floorNumber = optionalInteger(object, type, "floorNumber"),
        .entranceFloorLabel = textOrEmpty(object, type, "entranceFloorLabel"),
        .entranceFloorNumber = optionalInteger(object, type, "entranceFloorNumber"),
        .hasElevator = boolOrTrue(object, type, "hasElevator"),
        .elevatorRideCount = optionalInteger(object, type, "elevatorRideCount"),
        .category = textOrEmpty(object, type, "category"),
        .rawPayload = textOrEmpty(object, type, "rawPayload"),
    });
}

} // namespace noonstride
