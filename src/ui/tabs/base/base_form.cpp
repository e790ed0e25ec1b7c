/*
 * Holds the Base tab's form logic as pure functions over BaseFormFields, which is taken and
 * returned by value. Each user action, whether a candidate, a map point, a typed address or a
 * deletion, yields an updated copy. On saving, the address and the memo are merged into one stored
 * memo. When the form is prefilled from the stored base, that whole memo goes back into the
 * address field. The rest builds the tile titles and tags and the texts of the current-base card
 * and the deletion dialog.
 */
#include "base_form.h"

#include "rules/floor_parser.h"
#include "ui/common/form_rules.h"

namespace noonstride {
namespace {

const QString officeName = QStringLiteral("Office");
// Shown wherever the base, or one of its values, is absent.
const QString notSet = QStringLiteral("未設定");

QString coordinates(double lat, double lng, int decimals)
{
    // Fixed notation with the given number of decimals and no padding, e.g. "35.6812, 139.7671" at
    // 4 decimals.
    return QStringLiteral("%1, %2").arg(lat, 0, 'f', decimals).arg(lng, 0, 'f', decimals);
}

QString orNotSet(const QString &text)
{
    return text.isEmpty() ? notSet : text;
}

} // namespace

BaseFormFields prefilledBaseForm(const std::optional<BaseLocation> &base)
{
    BaseFormFields fields;
    if (!base)
        return fields;
    fields.name = base->name();
    // The stored memo goes into the address field whole, because address and memo were merged into
    // it on saving.
    fields.address = base->memo();
    fields.floor = base->floorLabel();
    fields.entryFloor = base->entryFloorLabel();
    fields.rideCount = base->elevatorRideCount() ? QString::number(*base->elevatorRideCount()) : QString();
    fields.hasElevator = base->hasElevator();
    fields.selectedLat = base->lat();
    fields.selectedLng = base->lng();
    return fields;
}

BaseFormFields withBaseCandidate(BaseFormFields fields, const Place &candidate)
{
    fields.selectedCandidateId = candidate.id();
    fields.selectedLat = candidate.lat();
    fields.selectedLng = candidate.lng();
    fields.name = baseCandidateTitle(candidate);
    fields.floor = candidate.floorLabel();
    // Entry floor and ride count are cleared rather than kept from the earlier choice.
    fields.entryFloor.clear();
    fields.rideCount.clear();
    fields.address = candidate.address();
    return fields;
}

BaseFormFields withBasePoint(BaseFormFields fields, double lat, double lng)
{
    // Clearing the candidate id removes the tile highlight, because the point no longer comes from
    // a candidate.
    fields.selectedCandidateId.clear();
    fields.selectedLat = lat;
    fields.selectedLng = lng;
    return fields;
}

BaseFormFields withTypedAddress(BaseFormFields fields)
{
    const QString typed = trimmedFieldText(fields.searchText);
    // A blank name, or one still equal to the default "Office", is replaced; "Base" is used when
    // the search text is blank as well.
    if (trimmedFieldText(fields.name).isEmpty() || fields.name == officeName)
        fields.name = typed.isEmpty() ? QStringLiteral("Base") : typed;
    if (trimmedFieldText(fields.address).isEmpty())
        fields.address = typed;
    return fields;
}

BaseFormFields afterBaseDeleted(const BaseFormFields &fields)
{
    BaseFormFields fresh;
    // Only the search text survives; every other field returns to its default, including the name
    // "Office" and no chosen point.
    fresh.searchText = fields.searchText;
    return fresh;
}

QString mergedBaseMemo(const QString &address, const QString &memo)
{
    const QString a = trimmedFieldText(address);
    const QString m = trimmedFieldText(memo);
    // For example, address "A" and memo "B" give "A\nB"; a memo equal to the address is dropped,
    // giving "A".
    if (a.isEmpty())
        return m;
    if (!m.isEmpty() && m != a)
        return a + QLatin1Char('\n') + m;
    return a;
}

QString baseNameError(const BaseFormFields &fields)
{
    return validateRequired(fields.name);
}

BaseLocationInput baseLocationInput(const BaseFormFields &fields)
{
    const QString floor = trimmedFieldText(fields.floor);
    const QString entryFloor = trimmedFieldText(fields.entryFloor);
    return BaseLocationInput{
        .name = trimmedFieldText(fields.name),
        .lat = fields.selectedLat.value_or(0.0),
        .lng = fields.selectedLng.value_or(0.0),
        .floorLabel = floor,
        .floorNumber = parseFloorNumber(floor),
        .entryFloorLabel = entryFloor,
        .entryFloorNumber = parseFloorNumber(entryFloor),
        .hasElevator = fields.hasElevator,
        // Kept from the field whatever the switch says; the field is only hidden while it is off.
        .elevatorRideCount = readWholeNumber(fields.rideCount),
        .memo = mergedBaseMemo(fields.address, fields.memo),
    };
}

QString baseCandidateTitle(const Place &candidate)
{
    return candidate.buildingName().isEmpty() ? candidate.name() : candidate.buildingName();
}

QStringList baseCandidateTags(const Place &candidate)
{
    // The provider always leads, in capitals, so "manual" becomes "MANUAL".
    QStringList tags{candidate.provider().toUpper()};
    if (!candidate.floorLabel().isEmpty())
        tags.append(candidate.floorLabel());
    if (!candidate.category().isEmpty())
        tags.append(candidate.category());
    return tags;
}

QString selectedPointLine(const BaseFormFields &fields)
{
    // Both coordinates must be set; one alone gives an empty line.
    if (!fields.hasSelectedPoint())
        return {};
    return QStringLiteral("選択座標: ") + coordinates(*fields.selectedLat, *fields.selectedLng, 6);
}

QList<MetricRow> currentBaseRows(const std::optional<BaseLocation> &base, qsizetype recordCount)
{
    QList<MetricRow> rows{
        {QStringLiteral("登録記録数"), QStringLiteral("%1 件").arg(recordCount)},
        {QStringLiteral("基準地点"), base ? base->name() : notSet},
        {QStringLiteral("拠点フロア"), base ? orNotSet(base->floorLabel()) : notSet},
        {QStringLiteral("出入口フロア"), base ? orNotSet(base->entryFloorLabel()) : notSet},
        {QStringLiteral("縦移動補助"), !base                 ? notSet
                                       : base->hasElevator() ? QStringLiteral("エレベータあり")
                                                             : QStringLiteral("階段中心")},
    };
    // The ride count row appears only when the base has an elevator.
    if (base && base->hasElevator())
        rows.append({QStringLiteral("乗車回数"),
                     base->elevatorRideCount() ? QString::number(*base->elevatorRideCount()) : notSet});
    // The editing hint appears only when there is a base to edit.
    if (base)
        rows.append({QStringLiteral("編集方法"), QStringLiteral("上のフォームを修正して「修正を保存」")});
    return rows;
}

QString currentBaseCoordinateLine(const std::optional<BaseLocation> &base)
{
    return base ? QStringLiteral("座標: ") + coordinates(base->lat(), base->lng(), 4) : QString();
}

QString baseDeletionQuestion(qsizetype recordCount)
{
    // With no records, the text states that nothing else is deleted; otherwise it names the record
    // count.
    if (recordCount == 0)
        return QStringLiteral(
            "基準地点の設定を削除します。登録地や記録がないため、関連データの削除はありません。");
    return QStringLiteral(
               "この基準地点に紐づく登録地と %1 件の記録も削除します。基準地点の内容を直したいだけなら、"
               "キャンセルして上のフォームから修正保存してください。削除後は元に戻せません。")
        .arg(recordCount);
}

QString baseDeletedMessage(int deletedCount)
{
    // Zero deleted records gives the short message without a count.
    return deletedCount == 0 ? QStringLiteral("基準地点を削除しました。")
                             : QStringLiteral("基準地点と %1 件の記録を削除しました。").arg(deletedCount);
}

} // namespace noonstride
