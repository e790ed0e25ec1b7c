#pragma once

// The Register tab's decisions and texts: what a candidate tile and a building tile show, the texts of
// the empty state, and the place recorded from a building candidate. Pure functions.
#include "records/base_location.h"
#include "records/place.h"
#include "ui/debug/yahoo_debug.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace noonstride {

// What one tile shows, in display form.
struct PlaceTile
{
    QString title;
    QString address;
    QStringList tags;
    bool isSelected = false;
    // The debug summary and the "Debug" button; `debugLines` is filled only when they are shown.
    bool showsDebug = false;
    QList<DebugLine> debugLines;
    // The small note of a building tile; empty on candidate tiles.
    QString note;

    bool operator==(const PlaceTile &) const = default;
};

// "100m from base": the straight-line distance rounded to whole metres, halves away from zero.
QString distanceFromBaseTag(double meters);

// The provider in capitals; the building name, the floor and the category when not empty; and with a
// base, the distance from it.
QStringList candidateTags(const Place &place, const std::optional<BaseLocation> &base);

// A lunch candidate's tile. Selected when `selectedPlaceId` is its id.
PlaceTile candidateTile(const Place &place, const std::optional<BaseLocation> &base, bool debugEnabled,
                        const QString &selectedPlaceId);

// A building candidate's tile, for the shop name `query` (the last search, trimmed).
PlaceTile buildingTile(const Place &candidate, const QString &query);

// The building name a building candidate stands for: its building name, or its name without one.
QString buildingNameOf(const Place &candidate);

// The place to record when the shop is not listed: named after the shop the user looked for (`query`,
// trimmed; the candidate's name when empty), with the building's position, address and floor.
Place buildPlaceFromBuildingCandidate(const Place &candidate, const QString &query);

// The empty state's first line: "検索結果はまだありません。" before any search, else that nothing was found
// for the query.
QString emptyCandidatesText(const QString &query);

} // namespace noonstride
