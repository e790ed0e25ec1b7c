/*
 * Turns places into the Register tab's tiles and builds the place recorded from a building
 * candidate. Candidate tiles take their tags from candidateTags and carry debug lines only when
 * showsYahooDebugTools allows; building tiles carry a note quoting the trimmed query.
 * buildPlaceFromBuildingCandidate keeps the candidate's position, address, building name and floor
 * under prefixed ids.
 */
#include "register_rules.h"

#include "rules/distance_calculator.h"
#include "ui/common/display_formats.h"
#include "ui/common/form_rules.h"

namespace noonstride {
namespace {

// Prefixed to both the id and the provider's place id, so the recorded place's ids always differ
// from the candidate's own.
const QString manualBuildingPrefix = QStringLiteral("manual-building-");

void appendIfNotEmpty(QStringList &tags, const QString &text)
{
    if (!text.isEmpty())
        tags.append(text);
}

} // namespace

QString distanceFromBaseTag(double meters)
{
    return formatMeters(meters) + QStringLiteral(" from base");
}

QStringList candidateTags(const Place &place, const std::optional<BaseLocation> &base)
{
    // The provider comes first in capitals, "yahoo" giving "YAHOO"; the optional tags follow in a
    // fixed order.
    QStringList tags{place.provider().toUpper()};
    appendIfNotEmpty(tags, place.buildingName());
    appendIfNotEmpty(tags, place.floorLabel());
    appendIfNotEmpty(tags, place.category());
    // The straight-line distance is computed on each call from both positions; without a base the
    // tag is left out.
    if (base)
        tags.append(
            distanceFromBaseTag(calculateDistanceMeters(place.lat(), place.lng(), base->lat(), base->lng())));
    return tags;
}

PlaceTile candidateTile(const Place &place, const std::optional<BaseLocation> &base, bool debugEnabled,
                        const QString &selectedPlaceId)
{
    PlaceTile tile;
    tile.title = place.name();
    tile.address = place.address();
    tile.tags = candidateTags(place, base);
    // The null check stops a place with an empty id from matching while nothing is selected, since
    // a null QString compares equal to an empty one.
    tile.isSelected = !selectedPlaceId.isNull() && place.id() == selectedPlaceId;
    tile.showsDebug = showsYahooDebugTools(place, debugEnabled);
    // Debug lines are built only when shown, so a hidden summary never makes two tiles compare
    // unequal in setTiles.
    if (tile.showsDebug)
        tile.debugLines = buildYahooDebugSummary(place);
    return tile;
}

QString buildingNameOf(const Place &candidate)
{
    return candidate.buildingName().isEmpty() ? candidate.name() : candidate.buildingName();
}

PlaceTile buildingTile(const Place &candidate, const QString &query)
{
    PlaceTile tile;
    tile.title = buildingNameOf(candidate);
    tile.address = candidate.address();
    tile.tags = QStringList{QStringLiteral("BUILDING")};
    appendIfNotEmpty(tile.tags, candidate.floorLabel());
    appendIfNotEmpty(tile.tags, candidate.category());
    // An empty or blank query leaves the quoted name empty.
    tile.note = QStringLiteral("店舗名は「%1」を使い、建物名・座標・階数候補を引き継いで記録します。")
                    .arg(trimmedFieldText(query));
    return tile;
}

Place buildPlaceFromBuildingCandidate(const Place &candidate, const QString &query)
{
    const QString shopName = trimmedFieldText(query);
    // The candidate's entrance floor, ride count and category are not carried over, and
    // hasElevator is set to true whatever the candidate says; the raw payload is passed on
    // unchanged.
    return Place({
        .id = manualBuildingPrefix + candidate.id(),
        .provider = candidate.provider(),
        .providerPlaceId = manualBuildingPrefix + candidate.providerPlaceId(),
        .name = shopName.isEmpty() ? candidate.name() : shopName,
        .lat = candidate.lat(),
        .lng = candidate.lng(),
        .address = candidate.address(),
        .buildingName = buildingNameOf(candidate),
        .floorLabel = candidate.floorLabel(),
        .floorNumber = candidate.floorNumber(),
        .entranceFloorLabel = QString(),
        .entranceFloorNumber = std::nullopt,
        .hasElevator = true,
        .elevatorRideCount = std::nullopt,
        .category = QString(),
        .rawPayload = candidate.rawPayload(),
    });
}

QString emptyCandidatesText(const QString &query)
{
    const QString q = trimmedFieldText(query);
    // A query of only spaces counts as no search.
    if (q.isEmpty())
        return QStringLiteral("検索結果はまだありません。");
    return QStringLiteral("「%1」の店舗候補は見つかりませんでした。").arg(q);
}

} // namespace noonstride
