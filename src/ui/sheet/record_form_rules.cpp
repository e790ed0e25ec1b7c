/*
 * Turns the record sheet's inputs into texts and values, and turns the finished form back into
 * what is saved. Whether a place and a record are present picks the mode, and the mode picks the
 * title and the save label. prefilledFields fills one RecordFields from a place, a record and the
 * base. placeFromFields and recordInputFromFields later build the saved place and record from that
 * same struct. Texts stay as typed in the form and are trimmed or read as numbers only on the way
 * out. missingRequiredLabels decides when those builders may run.
 */
#include "record_form_rules.h"

#include "rules/distance_calculator.h"
#include "rules/floor_parser.h"
#include "ui/common/display_formats.h"
#include "ui/common/form_rules.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace noonstride {
namespace {

// Minutes shown in the time limit field of a new record; a record's own limit replaces it in
// prefilledFields.
const QString defaultTimeLimit = QStringLiteral("60");

QString integerText(const std::optional<qint64> &value)
{
    // An absent number becomes an empty field rather than "0".
    return value ? QString::number(*value) : QString();
}

std::optional<qint64> floorOf(const QString &label)
{
    // The label is trimmed before parsing, so the number comes from the same text that
    // placeFromFields stores as the label.
    return parseFloorNumber(trimmedFieldText(label));
}

} // namespace

RecordSheetMode recordSheetMode(bool hasPlace, bool isEditing)
{
    // Editing wins over a place, so an edited record opens in edit mode even though its place is
    // present.
    if (isEditing)
        return RecordSheetMode::edit;
    return hasPlace ? RecordSheetMode::fromCandidate : RecordSheetMode::byHand;
}

QString recordSheetTitle(RecordSheetMode mode)
{
    switch (mode) {
    case RecordSheetMode::byHand:
        return QStringLiteral("手入力で記録");
    case RecordSheetMode::fromCandidate:
        return QStringLiteral("候補から記録");
    case RecordSheetMode::edit:
        return QStringLiteral("記録を編集");
    }
    // Reached only for a value outside the three enumerators, which gets an empty title.
    return {};
}

QString saveButtonText(RecordSheetMode mode, bool isSaving)
{
    // While a save runs, the label is the same in every mode.
    if (isSaving)
        return QStringLiteral("保存中...");
    return mode == RecordSheetMode::edit ? QStringLiteral("更新する") : QStringLiteral("保存する");
}

QString coordinateFieldText(double value)
{
    // NaN and infinities give an empty field.
    if (!std::isfinite(value))
        return QString();
    // Fixed notation without a precision is the shortest text that reads back to the same number.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
    // If the text does not fit the buffer, to_chars reports an error and the field is left empty.
    if (error != std::errc())
        return QString();
    QString text = QString::fromLatin1(buffer, qsizetype(end - buffer));
    // to_chars writes a whole number without a point, so 139.0 comes out as "139" and becomes
    // "139.0"; 35.681236 is kept as it is.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

RecordFields prefilledFields(const std::optional<Place> &place,
                             const std::optional<LunchChallengeRecord> &record,
                             const std::optional<BaseLocation> &base, const PreciseDateTime &now)
{
    RecordFields fields;
    // Without a place, every place-derived text stays empty and hasElevator keeps its default.
    if (place) {
        fields.name = place->name();
        fields.address = place->address();
        fields.buildingName = place->buildingName();
        fields.floorLabel = place->floorLabel();
        fields.entranceFloorLabel = place->entranceFloorLabel();
        fields.elevatorRideCount = integerText(place->elevatorRideCount());
        fields.latitude = coordinateFieldText(place->lat());
        fields.longitude = coordinateFieldText(place->lng());
        fields.category = place->category();
        fields.hasElevator = place->hasElevator();
    }
    // Defaults are set first so that a record's values, set below, replace them.
    fields.timeLimit = defaultTimeLimit;
    fields.visitedAt = now;
    if (record) {
        fields.routeDistance = formatWholeNumber(record->routeDistanceMeters());
        fields.menu = record->menu();
        fields.price = integerText(record->price());
        fields.paymentMethod = record->paymentMethod();
        fields.memo = record->memo();
        fields.timeLimit = QString::number(record->timeLimitMinutes());
        fields.dineType = record->dineType();
        fields.visitedAt = record->visitedAt();
    }
    // The estimate fills the distance only when the record gave none. It reads the coordinate
    // texts just copied from the place, so a sheet with neither a place nor a record gets no
    // estimate.
    if (fields.routeDistance.isEmpty()) {
        if (const std::optional<double> estimate = estimateStraightLineMeters(fields, base);
            estimate && std::isfinite(*estimate))
            fields.routeDistance = formatWholeNumber(*estimate);
    }
    return fields;
}

std::optional<double> estimateStraightLineMeters(const RecordFields &fields,
                                                 const std::optional<BaseLocation> &base)
{
    if (!base)
        return std::nullopt;
    // Both coordinates come from the editable texts, so the estimate follows what the user has
    // typed rather than the original place.
    const std::optional<double> lat = readNumber(fields.latitude);
    const std::optional<double> lng = readNumber(fields.longitude);
    if (!lat || !lng)
        return std::nullopt;
    // The typed point goes first and the base second in the calculator's argument order.
    return calculateDistanceMeters(*lat, *lng, base->lat(), base->lng());
}

QString straightLineText(const std::optional<double> &meters)
{
    return meters ? formatWholeNumber(*meters) : QStringLiteral("-");
}

QStringList missingRequiredLabels(const RecordFields &fields)
{
    QStringList missing;
    // Each validator returns a null text when the value passes and an error text otherwise, so a
    // non-null result marks the label as missing.
    if (!validateRequired(fields.name).isNull())
        missing.append(QStringLiteral("店舗名"));
    // One label covers both coordinates, so it is added once even when both are missing.
    if (!validateRequiredNumber(fields.latitude).isNull() ||
        !validateRequiredNumber(fields.longitude).isNull())
        missing.append(QStringLiteral("位置"));
    if (!validateRequiredWholeNumber(fields.timeLimit).isNull())
        missing.append(QStringLiteral("制限時間"));
    return missing;
}

QString requiredStatusText(const QStringList &missingLabels)
{
    if (missingLabels.isEmpty())
        return QStringLiteral("保存に必要な項目は入力済みです。任意項目は後から追記できます。");
    // Labels are joined with "・"; for example, the labels 店舗名 and 制限時間 give "保存には 店舗名・制限時間
    // が必要です。".
    return QStringLiteral("保存には %1 が必要です。").arg(missingLabels.join(QStringLiteral("・")));
}

QString saveBarText(const QStringList &missingLabels)
{
    if (missingLabels.isEmpty())
        return QStringLiteral("必須項目は入力済みです。");
    return QStringLiteral("未入力: ") + missingLabels.join(QStringLiteral("・"));
}

ManualPlaceIdentity manualPlaceIdentity(qint64 nowMicros)
{
    // Floor division, so that a time before the epoch still names the millisecond it falls in.
    const qint64 millis = nowMicros >= 0 ? nowMicros / 1000 : -((-nowMicros + 999) / 1000);
    // The id keeps the full microseconds and the provider id only the millisecond, so two saves
    // within one millisecond share a provider id but not an id.
    return {QStringLiteral("manual-") + QString::number(nowMicros),
            QStringLiteral("manual-") + QString::number(millis)};
}

QString manualRawPayload()
{
    return QStringLiteral(R"({"source":"manual"})");
}

Place placeFromFields(const RecordFields &fields, const std::optional<Place> &givenPlace,
                      const ManualPlaceIdentity &manualIdentity)
{
    // Each label is trimmed once and used both as the stored label and as the text its floor
    // number is parsed from.
    const QString floorLabel = trimmedFieldText(fields.floorLabel);
    const QString entranceFloorLabel = trimmedFieldText(fields.entranceFloorLabel);
    // Coordinates that do not read as numbers become 0.0. Every other text is trimmed before it is
    // stored.
    return Place({
        .id = givenPlace ? givenPlace->id() : manualIdentity.id,
        .provider = givenPlace ? givenPlace->provider() : QStringLiteral("manual"),
        .providerPlaceId = givenPlace ? givenPlace->providerPlaceId() : manualIdentity.providerPlaceId,
        .name = trimmedFieldText(fields.name),
        .lat = readNumber(fields.latitude).value_or(0.0),
        .lng = readNumber(fields.longitude).value_or(0.0),
        .address = trimmedFieldText(fields.address),
        .buildingName = trimmedFieldText(fields.buildingName),
        .floorLabel = floorLabel,
        .floorNumber = floorOf(floorLabel),
        .entranceFloorLabel = entranceFloorLabel,
        .entranceFloorNumber = floorOf(entranceFloorLabel),
        .hasElevator = fields.hasElevator,
        // Kept whatever the elevator switch says.
        .elevatorRideCount = readWholeNumber(fields.elevatorRideCount),
        .category = trimmedFieldText(fields.category),
        .rawPayload = givenPlace ? givenPlace->rawPayload() : manualRawPayload(),
    });
}

LunchRecordInput recordInputFromFields(const RecordFields &fields, Place place,
                                       const std::optional<QString> &recordId)
{
    // A time limit that does not read as a whole number becomes 0, while an unreadable price or
    // route distance stays absent; an empty recordId means a new record.
    return LunchRecordInput{
        .place = std::move(place),
        .visitedAt = fields.visitedAt,
        .timeLimitMinutes = readWholeNumber(fields.timeLimit).value_or(0),
        .dineType = fields.dineType,
        .menu = trimmedFieldText(fields.menu),
        .price = readWholeNumber(fields.price),
        .paymentMethod = trimmedFieldText(fields.paymentMethod),
        .memo = trimmedFieldText(fields.memo),
        .routeDistanceMeters = readNumber(fields.routeDistance),
        .recordId = recordId,
    };
}

} // namespace noonstride
