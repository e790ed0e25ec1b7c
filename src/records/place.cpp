/*
 * Converts a Place to and from its stored JSON form. One template lists the sixteen keys in order,
 * and both toJson, which builds a Json object, and appendCompactJson, which appends bytes, feed
 * that template, so the two outputs always share the same keys and key order. fromJson reads the
 * same keys back. The id, provider, providerPlaceId, name and the two coordinates are required.
 * The remaining text fields default to empty, the floor numbers and the ride count to none, and
 * hasElevator to true.
 */
#include "place.h"

#include "compact_json_writer.h"
#include "json_fields.h"

namespace noonstride {

using namespace json_fields;

namespace {
// Passed as the record's type name to every writer and reader call in this file.
constexpr const char *type = "Place";
}

Place Place::copyWith(QString id) const
{
    // Copies every field and replaces only the id; the value copyWith is called on stays
    // unchanged.
    Fields copy = m;
    copy.id = std::move(id);
    return Place(std::move(copy));
}

namespace {

// The stored form's keys in order, as calls on a json_fields writer.
template<typename Writer> void writeStoredForm(const Place::Fields &m, Writer &out)
{
    out.text("id", m.id);
    out.text("provider", m.provider);
    out.text("providerPlaceId", m.providerPlaceId);
    out.text("name", m.name);
    out.real("lat", m.lat);
    out.real("lng", m.lng);
    out.text("address", m.address);
    out.text("buildingName", m.buildingName);
    out.text("floorLabel", m.floorLabel);
    out.optionalInteger("floorNumber", m.floorNumber);
    out.text("entranceFloorLabel", m.entranceFloorLabel);
    out.optionalInteger("entranceFloorNumber", m.entranceFloorNumber);
    out.boolean("hasElevator", m.hasElevator);
    out.optionalInteger("elevatorRideCount", m.elevatorRideCount);
    out.text("category", m.category);
    out.text("rawPayload", m.rawPayload);
}

} // namespace

Json Place::toJson() const
{
    // 16 equals the number of keys written by writeStoredForm, so adding a key there means
    // changing this count as well.
    ObjectBuilder out(type, 16);
    writeStoredForm(m, out);
    return out.take();
}

void Place::appendCompactJson(QByteArray &out) const
{
    // Writes straight into out, after whatever it already holds, so no intermediate Json object is
    // built.
    CompactObjectWriter writer(out, type);
    writeStoredForm(m, writer);
    writer.finish();
}

Place Place::fromJson(const Json &object)
{
    // A non-object is rejected before any key is looked up.
    requireObject(object, type);
    // Absent optional keys get the same values that Fields gives by default, so reading an object
    // without them equals a Place built from defaults: empty texts, no numbers and hasElevator
    // true.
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
