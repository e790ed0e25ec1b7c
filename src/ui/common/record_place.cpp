/*
 * Rebuilds the place shown for a lunch challenge record from its stored snapshot. When the
 * snapshot fails Place::fromJson, it falls back to a partial place built from the record's place
 * id and any text members.
 */
#include "record_place.h"

#include "records/errors.h"

namespace noonstride {
namespace {

QString textMember(const Json &object, const char *key)
{
    const auto found = object.find(key);
    // An absent or non-text member gives empty text, so a number stored under "name" reads as no
    // name.
    if (found == object.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

Place recordPlace(const LunchChallengeRecord &record)
{
    const Json &snapshot = record.placeSnapshot();
    try {
        return Place::fromJson(snapshot);
    } catch (const std::exception &) {
        if (!snapshot.is_object())
            return Place(Place::Fields{.id = record.placeId()});
        QString id = textMember(snapshot, "id");
        // An empty or missing snapshot id falls back to the record's placeId.
        return Place(Place::Fields{.id = id.isEmpty() ? record.placeId() : id,
                                   .provider = textMember(snapshot, "provider"),
                                   .providerPlaceId = textMember(snapshot, "providerPlaceId"),
                                   .name = textMember(snapshot, "name"),
                                   .address = textMember(snapshot, "address"),
                                   .buildingName = textMember(snapshot, "buildingName"),
                                   .floorLabel = textMember(snapshot, "floorLabel"),
                                   .entranceFloorLabel = textMember(snapshot, "entranceFloorLabel"),
                                   .category = textMember(snapshot, "category")});
    }
}

} // namespace noonstride
