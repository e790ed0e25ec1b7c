/*
 * Reads and writes LunchChallengeRecord's stored form. Reading goes through one template, read,
 * which both fromJson overloads share. It checks the keys in stored order, so the first bad key is
 * the one reported, and it takes the place snapshot only after every other check has passed.
 * Writing goes through writeStoredForm, whose calls are replayed on an ObjectBuilder for toJson
 * and on a CompactObjectWriter for appendCompactJson. Both forms therefore list the same seventeen
 * keys in one order.
 */
#include "lunch_challenge_record.h"

#include "compact_json_writer.h"
#include "json_fields.h"
#include "score_version.h"

namespace noonstride {

using namespace json_fields;

namespace {

// The record name that prefixes every read and write error raised here.
constexpr const char *type = "LunchChallengeRecord";

// Both distances fall back to the single distance of the earlier stored form, then to 0.
double distanceWithLegacyFallback(const Json &object, const char *key)
{
    // A null member counts as absent, so the fallback applies. With only horizontalDistanceMeters:
    // 120, both distances read 120; with none of the three keys, both read 0.
    if (auto value = optionalReal(object, type, key))
        return *value;
    return optionalReal(object, type, "horizontalDistanceMeters").value_or(0.0);
}

// JsonRef is deduced as const Json & for the copying overload and as Json for the moving one,
// which decides how the snapshot is taken below.
template<typename JsonRef> LunchChallengeRecord read(JsonRef &&object)
{
    requireObject(object, type);
    LunchChallengeRecord::Fields fields{
        .id = requiredText(object, type, "id"),
        .baseLocationId = requiredText(object, type, "baseLocationId"),
        .placeId = requiredText(object, type, "placeId"),
    };

    {
        // The snapshot is only validated here, so that a bad snapshot is reported in key order
        // before later fields are read.
        const Json *snapshot = member(object, "placeSnapshot");
        if (!snapshot)
            fail(type, "placeSnapshot", "is required");
        if (!snapshot->is_object())
            fail(type, "placeSnapshot", "must be an object");
    }

    const QString visitedAtText = requiredText(object, type, "visitedAt");
    // A visitedAt that is text but not ISO 8601 fails with its own message, separate from a
    // missing or non-text value.
    const auto visitedAt = PreciseDateTime::parseIso8601(visitedAtText);
    if (!visitedAt)
        fail(type, "visitedAt", "is not an ISO 8601 date-time");
    fields.visitedAt = *visitedAt;
    fields.timeLimitMinutes = requiredInteger(object, type, "timeLimitMinutes");

    // Only the exact stored names "dineIn" and "takeout" are accepted.
    const QString dineTypeName = requiredText(object, type, "dineType");
    const auto dineType = dineTypeFromName(dineTypeName);
    if (!dineType)
        fail(type, "dineType", "is not a known dine type");
    fields.dineType = *dineType;

    fields.menu = textOrEmpty(object, type, "menu");
    fields.price = optionalInteger(object, type, "price");
    fields.paymentMethod = textOrEmpty(object, type, "paymentMethod");
    fields.memo = textOrEmpty(object, type, "memo");
    fields.straightLineDistanceMeters = distanceWithLegacyFallback(object, "straightLineDistanceMeters");
    fields.routeDistanceMeters = distanceWithLegacyFallback(object, "routeDistanceMeters");
    // Floors are lenient and default to 0 when absent or null; difficultyScore and scoreVersion
    // below are required.
    fields.baseVerticalFloors = optionalInteger(object, type, "baseVerticalFloors").value_or(0);
    fields.placeVerticalFloors = optionalInteger(object, type, "placeVerticalFloors").value_or(0);
    fields.difficultyScore = requiredReal(object, type, "difficultyScore");
    fields.scoreVersion = requiredInteger(object, type, "scoreVersion");

    // Taken last, once nothing else can fail: moved out of an rvalue, copied otherwise.
    auto snapshot = object.find("placeSnapshot");
    // The argument is an rvalue only through fromJson(Json &&), and only then is the snapshot
    // moved; a const object is always copied.
    if constexpr (std::is_rvalue_reference_v<JsonRef &&> &&
                  !std::is_const_v<std::remove_reference_t<JsonRef>>)
        fields.placeSnapshot = std::move(*snapshot);
    else
        fields.placeSnapshot = *snapshot;
    return LunchChallengeRecord(std::move(fields));
}

// The stored form's keys in order, as calls on a json_fields writer.
template<typename Writer> void writeStoredForm(const LunchChallengeRecord::Fields &m, Writer &out)
{
    // Seventeen calls, matching the count reserved in toJson. The order here is the key order of
    // both outputs, so adding a key means updating that count as well.
    out.text("id", m.id);
    out.text("baseLocationId", m.baseLocationId);
    out.text("placeId", m.placeId);
    out.json("placeSnapshot", m.placeSnapshot);
    out.dateTime("visitedAt", m.visitedAt);
    out.integer("timeLimitMinutes", m.timeLimitMinutes);
    out.text("dineType", dineTypeName(m.dineType));
    out.text("menu", m.menu);
    out.optionalInteger("price", m.price);
    out.text("paymentMethod", m.paymentMethod);
    out.text("memo", m.memo);
    out.real("straightLineDistanceMeters", m.straightLineDistanceMeters);
    out.real("routeDistanceMeters", m.routeDistanceMeters);
    out.integer("baseVerticalFloors", m.baseVerticalFloors);
    out.integer("placeVerticalFloors", m.placeVerticalFloors);
    out.real("difficultyScore", m.difficultyScore);
    out.integer("scoreVersion", m.scoreVersion);
}

} // namespace

// The copy starts from every current field, snapshot included, and leaves this record's shared
// fields untouched.
LunchChallengeRecord LunchChallengeRecord::copyWith(qint64 baseVerticalFloors, qint64 placeVerticalFloors,
                                                    double difficultyScore, double routeDistanceMeters,
                                                    double straightLineDistanceMeters) const
{
    Fields copy = *m;
    copy.baseVerticalFloors = baseVerticalFloors;
    copy.placeVerticalFloors = placeVerticalFloors;
    copy.difficultyScore = difficultyScore;
    copy.routeDistanceMeters = routeDistanceMeters;
    copy.straightLineDistanceMeters = straightLineDistanceMeters;
    // The version is stamped from the current one, not taken from an argument.
    copy.scoreVersion = currentScoreVersion;
    return LunchChallengeRecord(std::move(copy));
}

Json LunchChallengeRecord::toJson() const
{
    ObjectBuilder out(type, 17);
    writeStoredForm(*m, out);
    return out.take();
}

void LunchChallengeRecord::appendCompactJson(QByteArray &out) const
{
    // The writer opens the object on construction. finish() closes it only if every write
    // succeeds; a write that throws skips it.
    CompactObjectWriter writer(out, type);
    writeStoredForm(*m, writer);
    writer.finish();
}

// Copies the snapshot out of the caller's object.
LunchChallengeRecord LunchChallengeRecord::fromJson(const Json &object)
{
    return read(object);
}

// Moves the snapshot out, leaving that member of the caller's object moved-from.
LunchChallengeRecord LunchChallengeRecord::fromJson(Json &&object)
{
    return read(std::move(object));
}

} // namespace noonstride
