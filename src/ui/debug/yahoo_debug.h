#pragma once

// What the search debug tools show of a Yahoo candidate: a summary of eight label/value lines read from
// the candidate and its raw service record, and the raw record itself, indented. Pure functions.
#include "records/json.h"
#include "records/place.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace noonstride {

struct DebugLine
{
    QString label;
    QString value;

    bool operator==(const DebugLine &) const = default;
};

// The raw payload as a JSON object: empty for empty or blank text, for text that is not JSON and for
// JSON that is not an object. Never fails.
Json parseRawPayload(QStringView text);

// The raw payload for reading: the parsed object indented by two spaces per level; when that object is
// empty, the text as it is, or "No raw payload" when there is no text at all.
QString formatRawPayload(const QString &text);

// ProviderPlaceId, Name, Address, Genre, Building.Name, PlaceInfo.FloorName, Building.Floor and
// Coordinates, in this order. Only members that are objects are followed ("Building" sent as a list
// counts as absent); absent and null values read as empty text.
QList<DebugLine> buildYahooDebugSummary(const Place &place);

// Whether a candidate tile shows the debug summary and the "Debug" button.
bool showsYahooDebugTools(const Place &place, bool debugEnabled);

} // namespace noonstride
