#include "place_ranking.h"

// Placeholder bodies so that the search services build; the rules follow.
namespace noonstride {

QString normalizePlaceText(const QString &text)
{
    return text.toLower();
}

QString normalizePlaceAddress(const QString &address)
{
    return normalizePlaceText(address);
}

bool hasFloorMetadata(const Place &place)
{
    return !place.floorLabel().isEmpty() || place.floorNumber().has_value();
}

int placeMetadataScore(const Place &)
{
    return 0;
}

int baseLocationBuildingScore(const Place &)
{
    return 0;
}

int baseLocationQueryScore(const Place &, const QString &)
{
    return 0;
}

QString buildPlaceDedupKey(const Place &place)
{
    return normalizePlaceText(place.name());
}

bool areLikelyDuplicatePlaces(const Place &, const Place &)
{
    return false;
}

QList<Place> deduplicatePlaces(const QList<Place> &places)
{
    return places;
}

int compareDistance(const Place &, const Place &, const std::optional<BaseLocation> &)
{
    return 0;
}

int comparePlaces(const Place &, const Place &, const std::optional<BaseLocation> &, SearchPurpose,
                  const QString &)
{
    return 0;
}

QList<Place> sortPlaces(QList<Place> places, const std::function<int(const Place &, const Place &)> &)
{
    return places;
}

QList<Place> rankPlaces(const std::optional<BaseLocation> &, bool, const QList<Place> &places, SearchPurpose,
                        const QString &)
{
    return places;
}

QList<Place> prependInferredBaseCandidate(const QString &, const QList<Place> &rankedPlaces)
{
    return rankedPlaces;
}

QList<Place> collapseBaseLocationCandidates(const QList<Place> &places)
{
    return places;
}

QString resolveBuildingName(const Place &first, const QList<Place> &)
{
    return first.name();
}

} // namespace noonstride
