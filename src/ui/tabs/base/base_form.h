#pragma once

// The Base tab's form and texts as values and pure functions: what the fields start with, what a search
// candidate, a typed address or a deletion does to them, what is saved, and every text the tab shows.
#include "controller/noonstride_controller.h"
#include "records/base_location.h"
#include "records/place.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace noonstride {

// The fields of the base form as the user sees them (untrimmed texts) and the chosen point.
struct BaseFormFields
{
    QString searchText;
    QString name = QStringLiteral("Office");
    QString address;
    QString floor;
    QString entryFloor;
    QString rideCount;
    QString memo;
    bool hasElevator = true;
    // The id of the base candidate that last filled the form; empty when none.
    QString selectedCandidateId;
    std::optional<double> selectedLat;
    std::optional<double> selectedLng;

    bool hasSelectedPoint() const { return selectedLat && selectedLng; }
    bool operator==(const BaseFormFields &) const = default;
};

// The form for the stored base (its whole memo goes back into the address field), or a fresh one.
BaseFormFields prefilledBaseForm(const std::optional<BaseLocation> &base);
// A base candidate fills name, floor and address, empties entry floor and ride count, and becomes the
// chosen point; the memo and the elevator switch stay.
BaseFormFields withBaseCandidate(BaseFormFields fields, const Place &candidate);
// A point picked on the map; no text changes and no candidate stays highlighted.
BaseFormFields withBasePoint(BaseFormFields fields, double lat, double lng);
// "住所を手入力で使う": the search text becomes the name (when it is empty or still "Office") and the address
// (when empty); the point is not touched.
BaseFormFields withTypedAddress(BaseFormFields fields);
// After a deletion: a fresh form that keeps the search text.
BaseFormFields afterBaseDeleted(const BaseFormFields &fields);

// The address and the memo as one stored memo: the address alone, the memo alone, or both on two lines.
QString mergedBaseMemo(const QString &address, const QString &memo);
// The name error shown on saving ("必須です"), or a null text.
QString baseNameError(const BaseFormFields &fields);
// What the save button stores; needs a chosen point.
BaseLocationInput baseLocationInput(const BaseFormFields &fields);

// The title of a candidate tile: its building name, or its name when that is empty.
QString baseCandidateTitle(const Place &candidate);
// The tags of a candidate tile: provider in capitals, then floor and category when set.
QStringList baseCandidateTags(const Place &candidate);

// "選択座標: 35.681236, 139.767125" (6 decimals), or empty without a point.
QString selectedPointLine(const BaseFormFields &fields);
// The rows of the "Current Base" card, in order, as label and value.
struct MetricRow
{
    QString label;
    QString value;
    bool operator==(const MetricRow &) const = default;
};
QList<MetricRow> currentBaseRows(const std::optional<BaseLocation> &base, qsizetype recordCount);
// "座標: 35.6812, 139.7671" (4 decimals), or empty without a base.
QString currentBaseCoordinateLine(const std::optional<BaseLocation> &base);

// The deletion dialog's text for the number of records of this base, and the message after deleting.
QString baseDeletionQuestion(qsizetype recordCount);
QString baseDeletedMessage(int deletedCount);

} // namespace noonstride
