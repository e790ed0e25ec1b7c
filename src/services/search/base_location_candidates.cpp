/*
 * Builds synthetic "BaseLocation" places from ranked search results. prependInferredBaseCandidate
 * puts one in front when the query appears in no result's name or building, and the first result's
 * normalized address is shared by at least one other result. That place takes the query as its
 * name and building. collapseBaseLocationCandidates merges places by building name, or by name
 * plus address, into one place per group, named through resolveBuildingName. Each synthetic place
 * records its source places as compact JSON in rawPayload and is marked as having an elevator.
 */
#include "base_location_candidates.h"

#include "records/json.h"
#include "rules/unicode_text.h"
#include "services/search/place_ranking.h"

#include <QStringView>
#include <algorithm>

namespace noonstride {
namespace {

QString baseLocationCategory()
{
    return QStringLiteral("BaseLocation");
}

bool isBlank(const QString &text)
{
    return trimUnicodeWhiteSpace(text).isEmpty();
}

Json jsonText(const QString &text)
{
    return text.toStdString();
}

QString compactJsonText(const Json &value)
{
    return QString::fromStdString(value.dump());
}

// Places with a normalized building name group by it alone. Places without one group only when
// both their normalized name and their normalized address match, joined by '|'.
QString baseGroupKey(const Place &place)
{
    const QString building = normalizePlaceText(place.buildingName());
    if (!building.isEmpty())
        return building;
    return normalizePlaceText(place.name()) + u'|' + normalizePlaceText(place.address());
}

} // namespace

QList<Place> prependInferredBaseCandidate(const QString &query, const QList<Place> &rankedPlaces)
{
    // An empty list is returned unchanged.
    if (rankedPlaces.isEmpty())
        return rankedPlaces;

    const QString q = normalizePlaceText(query);
    for (const Place &place : rankedPlaces) {
        const QString name = normalizePlaceText(place.name());
        const QString building = normalizePlaceText(place.buildingName());
        // An empty normalized query is contained in every name, so it never produces an inferred
        // candidate.
        if (name.contains(q) || building.contains(q)) // containing covers equal
            return rankedPlaces;
    }

    const Place &first = rankedPlaces.first();
    const QString firstAddress = normalizePlaceText(first.address());
    qsizetype sharingAddress = 0;
    for (const Place &place : rankedPlaces) {
        if (normalizePlaceText(place.address()) == firstAddress)
            ++sharingAddress;
    }
    // The first result counts itself, so a single other result at the same address is enough.
    if (sharingAddress < 2)
        return rankedPlaces;

    Json basedOn = Json::array();
    // At most the first three results are recorded as the basis.
    for (qsizetype i = 0; i < rankedPlaces.size() && i < 3; ++i)
        basedOn.push_back(rankedPlaces[i].toJson());
    Json payload = Json::object();
    payload["source"] = "inferred_base_location";
    payload["query"] = jsonText(query);
    payload["basedOn"] = std::move(basedOn);

    QList<Place> result;
    result.reserve(rankedPlaces.size() + 1);
    // The id and place id derive from the normalized query, so the same query always gives the
    // same ids. Coordinates and address come from the first result.
    result.append(Place({
        .id = QStringLiteral("yahoo-inferred-") + q,
        .provider = QStringLiteral("yahoo"),
        .providerPlaceId = QStringLiteral("inferred-") + q,
        .name = query,
        .lat = first.lat(),
        .lng = first.lng(),
        .address = first.address(),
        .buildingName = trimUnicodeWhiteSpace(query).toString(),
        .hasElevator = true,
        .category = baseLocationCategory(),
        .rawPayload = compactJsonText(payload),
    }));
    result.append(rankedPlaces);
    return result;
}

QList<Place> collapseBaseLocationCandidates(const QList<Place> &places)
{
    struct Group
    {
        QString key;
        QList<Place> members;
    };
    QList<Group> groups;
    for (const Place &place : places) {
        const QString key = baseGroupKey(place);
        // A linear search, so groups keep the order in which their first member appears in the
        // input.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.key == key; });
        if (group == groups.end())
            groups.append({key, {place}});
        else
            group->members.append(place);
    }

    QList<Place> result;
    result.reserve(groups.size());
    for (const Group &group : groups) {
        // Every group is created with one member, so first() always has an element.
        const Place &first = group.members.first();
        const QString buildingName = resolveBuildingName(first, group.members);
        const QString normalizedBuildingName = normalizePlaceText(buildingName);

        Json sampleNames = Json::array();
        Json members = Json::array();
        for (const Place &member : group.members) {
            // Up to three member names that differ from the building name are kept as samples. A
            // member named just like the building adds nothing here.
            if (sampleNames.size() < 3 && normalizePlaceText(member.name()) != normalizedBuildingName)
                sampleNames.push_back(jsonText(member.name()));
            members.push_back(member.toJson());
        }
        Json payload = Json::object();
        payload["source"] = "base_location_group";
        payload["buildingName"] = jsonText(buildingName);
        payload["candidateCount"] = static_cast<qint64>(group.members.size());
        payload["sampleNames"] = std::move(sampleNames);
        payload["members"] = std::move(members);

        // Derived from the group key, so the same grouping yields the same id on each search.
        const QString id = QStringLiteral("base-") + group.key;
        result.append(Place({
            .id = id,
            .provider = first.provider(),
            .providerPlaceId = id,
            .name = buildingName,
            .lat = first.lat(),
            .lng = first.lng(),
            .address = first.address(),
            .buildingName = buildingName,
            .hasElevator = true,
            .category = baseLocationCategory(),
            .rawPayload = compactJsonText(payload),
        }));
    }
    return result;
}

QString resolveBuildingName(const Place &first, const QList<Place> &group)
{
    // The first member's building name is used exactly as written. Other members' building names
    // are trimmed, and when none has one, the first member's name is the fallback.
    if (!isBlank(first.buildingName()))
        return first.buildingName();
    for (const Place &member : group) {
        const QStringView trimmed = trimUnicodeWhiteSpace(member.buildingName());
        if (!trimmed.isEmpty())
            return trimmed.toString();
    }
    return first.name();
}

} // namespace noonstride
