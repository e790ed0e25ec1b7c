#pragma once

// The record sheet's decisions, apart from the QObject that holds them: the three ways of opening it, the
// fields it starts with, the required items still missing, the straight-line estimate, and the place and
// the record built from the fields when saving. Pure functions.
#include "controller/noonstride_controller.h"
#include "records/base_location.h"
#include "records/lunch_challenge_record.h"
#include "records/place.h"
#include "records/precise_date_time.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace noonstride {

enum class RecordSheetMode
{
    byHand,        // no place, no record
    fromCandidate, // a place to record
    edit,          // a stored record with the place rebuilt from it
};

RecordSheetMode recordSheetMode(bool hasPlace, bool isEditing);
// "手入力で記録", "候補から記録", "記録を編集".
QString recordSheetTitle(RecordSheetMode mode);
// "保存中..." while saving, else "更新する" when editing, else "保存する".
QString saveButtonText(RecordSheetMode mode, bool isSaving);

// The first and the last day the visit date picker offers.
inline const QDate firstVisitDate{2020, 1, 1};
inline const QDate lastVisitDate{2100, 1, 1};

// The form's fifteen texts and its four choices.
struct RecordFields
{
    QString name;
    QString address;
    QString buildingName;
    QString floorLabel;
    QString entranceFloorLabel;
    QString elevatorRideCount;
    QString latitude;
    QString longitude;
    QString routeDistance;
    QString category;
    QString menu;
    QString price;
    QString paymentMethod;
    QString memo;
    QString timeLimit;
    DineType dineType = DineType::dineIn;
    PreciseDateTime visitedAt;
    bool hasElevator = true;

    bool operator==(const RecordFields &) const = default;
};

// A coordinate as the latitude and longitude fields show it: the shortest decimal text that reads back
// to the same number, a whole number keeping one decimal ("139.0").
QString coordinateFieldText(double value);

// The fields a sheet starts with: the place's and the record's values, else empty texts, a time limit of
// 60, eaten in, `now`, and an elevator. The route distance is the record's in whole metres; without one,
// the straight-line estimate from the base in whole metres when there is one.
RecordFields prefilledFields(const std::optional<Place> &place,
                             const std::optional<LunchChallengeRecord> &record,
                             const std::optional<BaseLocation> &base, const PreciseDateTime &now);

// The great-circle distance from the typed point to the base; none without a base or when a coordinate
// does not read as a number.
std::optional<double> estimateStraightLineMeters(const RecordFields &fields,
                                                 const std::optional<BaseLocation> &base);
// The estimate in whole metres, or "-" without one.
QString straightLineText(const std::optional<double> &meters);

// "店舗名", then "位置" once when the latitude or the longitude is missing or no number, then "制限時間";
// empty when the record can be saved.
QStringList missingRequiredLabels(const RecordFields &fields);
// The header's status line and the save bar's text for the missing labels.
QString requiredStatusText(const QStringList &missingLabels);
QString saveBarText(const QStringList &missingLabels);

// The identity of a place entered by hand, made from the time of the save.
struct ManualPlaceIdentity
{
    QString id;              // "manual-" and microseconds since the epoch
    QString providerPlaceId; // "manual-" and milliseconds since the epoch

    bool operator==(const ManualPlaceIdentity &) const = default;
};
ManualPlaceIdentity manualPlaceIdentity(qint64 nowMicros);
// The raw payload of a place entered by hand: {"source":"manual"}.
QString manualRawPayload();

// The place saved from the fields. A given place keeps its id, provider, provider place id and raw
// payload; without one the place is "manual" under `manualIdentity`. The fields must pass
// missingRequiredLabels.
Place placeFromFields(const RecordFields &fields, const std::optional<Place> &givenPlace,
                      const ManualPlaceIdentity &manualIdentity);

// What the controller's saveRecord receives: the place, the visit data, and the record edited (none for
// a new record). Optional numbers that do not read are left out.
LunchRecordInput recordInputFromFields(const RecordFields &fields, Place place,
                                       const std::optional<QString> &recordId);

} // namespace noonstride
