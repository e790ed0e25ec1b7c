/*
 * Builds the display strings of the Records tab: the three tiles of the Best card, one history row
 * per record, and the fixed texts for re-scoring, sorting and deleting. The two record tiles share
 * bestRecordTile, which puts the caption before the place's name read through recordPlace, or
 * before the no-record text when the optional is empty. Rows read the place the same way and
 * collect their tags in a fixed order, some only when their field is present. No function keeps
 * state, so they can be called in any order.
 */
#include "records_texts.h"

#include "records/dine_type.h"
#include "records/score_version.h"
#include "ui/common/display_formats.h"
#include "ui/common/record_place.h"

#include <limits>

namespace noonstride {
namespace {

// Floor counts are saturated already; their sum must not overflow either.
qint64 saturatedSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // __builtin_add_overflow stores the wrapped sum and returns true on overflow; two values can
    // only overflow when they share a sign, so the result saturates toward a's sign, e.g. max + 1
    // gives max and min + -1 gives min.
    if (__builtin_add_overflow(a, b, &sum))
        return a > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

QString dineTypeLabel(DineType dineType)
{
    // Any dine type other than takeout gets the dine-in label.
    return dineType == DineType::takeout ? QStringLiteral("テイクアウト") : QStringLiteral("店内飲食");
}

// Shared by every Best tile as the text after the caption when there is nothing to show.
const QString noRecordYet = QStringLiteral("まだ記録なし");

BestTile bestRecordTile(const QString &caption, const std::optional<LunchChallengeRecord> &record,
                        const QString &value)
{
    // Without a record the value passed in is dropped and the tile has no value.
    if (!record)
        return {caption + QStringLiteral(": ") + noRecordYet, {}};
    return {caption + QStringLiteral(": ") + recordPlace(*record).name(), value};
}

} // namespace

BestTile longestRouteTile(const std::optional<LunchChallengeRecord> &record)
{
    // The value is computed only when the record exists, since dereferencing an empty optional is
    // undefined; bestRecordTile ignores it otherwise.
    return bestRecordTile(QStringLiteral("Longest route"), record,
                          record ? formatMeters(record->routeDistanceMeters()) : QString());
}

BestTile highestDifficultyTile(const std::optional<LunchChallengeRecord> &record)
{
    return bestRecordTile(QStringLiteral("Highest difficulty"), record,
                          record ? formatWholeNumber(record->difficultyScore()) : QString());
}

BestTile mostVisitedTile(const std::optional<PlaceVisits> &visits)
{
    // Unlike the record tiles, this one takes the name stored in the visit counts rather than
    // recordPlace, and its caption already ends in ": ".
    const QString caption = QStringLiteral("Most visited: ");
    if (!visits)
        return {caption + noRecordYet, {}};
    // A visit count of 5 gives the value "5 回".
    return {caption + visits->placeName, QStringLiteral("%1 回").arg(visits->visitCount)};
}

RecordRow buildRecordRow(const LunchChallengeRecord &record)
{
    const Place place = recordPlace(record);
    RecordRow row;
    row.recordId = record.id();
    row.placeName = place.name();
    row.dateText = formatDate(record.visitedAt());
    row.address = place.address();

    // Ten is the count with every tag present: seven always, plus the floor, the entry floor and
    // the ride count when known.
    row.tags.reserve(10);
    row.tags.append(QStringLiteral("route ") + formatMeters(record.routeDistanceMeters()));
    row.tags.append(QStringLiteral("straight ") + formatMeters(record.straightLineDistanceMeters()));
    // The two floor counts are added with saturation, so huge counts show the qint64 maximum
    // rather than a wrapped negative number; 2 and 3 give "vertical 5F".
    row.tags.append(QStringLiteral("vertical %1F")
                        .arg(saturatedSum(record.baseVerticalFloors(), record.placeVerticalFloors())));
    row.tags.append(QStringLiteral("score ") + formatWholeNumber(record.difficultyScore()));
    if (!place.floorLabel().isEmpty())
        row.tags.append(place.floorLabel());
    if (!place.entranceFloorLabel().isEmpty())
        row.tags.append(QStringLiteral("entry ") + place.entranceFloorLabel());
    row.tags.append(place.hasElevator() ? QStringLiteral("EVあり") : QStringLiteral("階段中心"));
    // The ride count needs both an elevator and a known count; a count of zero is still shown,
    // since only presence is tested.
    if (place.hasElevator() && place.elevatorRideCount())
        row.tags.append(QStringLiteral("EV %1回").arg(*place.elevatorRideCount()));
    row.tags.append(dineTypeLabel(record.dineType()));
    row.tags.append(QStringLiteral("v%1").arg(record.scoreVersion()));

    // The floors line shows both counts separately, so no sum and no saturation is involved.
    row.floorsLine = QStringLiteral("拠点縦移動 %1F / 店舗縦移動 %2F")
                         .arg(record.baseVerticalFloors())
                         .arg(record.placeVerticalFloors());
    // Menu, price and payment lines stay empty QStrings when their field is missing, which marks
    // them as not shown.
    if (!record.menu().isEmpty())
        row.menuLine = QStringLiteral("Menu: ") + record.menu();
    // Only presence is tested, so a price of zero still gets a line.
    if (record.price())
        row.priceLine = QStringLiteral("Price: %1").arg(*record.price());
    if (!record.paymentMethod().isEmpty())
        row.paymentLine = QStringLiteral("Payment: ") + record.paymentMethod();
    // The memo is copied as it is, empty or not.
    row.memo = record.memo();
    return row;
}

QString scoreVersionLine(int outdatedCount)
{
    // The version comes from currentScoreVersion, not from any record.
    return QStringLiteral("現行スコアバージョン: v%1 / 未更新: %2件")
        .arg(currentScoreVersion)
        .arg(outdatedCount);
}

QString recalculationMessage(int changedCount)
{
    // Only exactly zero gives the no-difference text; any other count, negative included, takes
    // the count message.
    return changedCount == 0 ? QStringLiteral("再計算の差分はありませんでした。")
                             : QStringLiteral("%1 件のスコアを再計算しました。").arg(changedCount);
}

QStringList sortChipLabels()
{
    return {QStringLiteral("最新順"), QStringLiteral("最短距離順"), QStringLiteral("難易度順")};
}

QString deleteRecordTitle(const QString &placeName)
{
    // The name is inserted unchanged, so an empty name leaves the question starting with a space.
    return placeName + QStringLiteral(" の記録を削除しますか？");
}

QString deleteRecordMessage()
{
    return QStringLiteral("この記録を削除します。削除後は元に戻せません。");
}

QString recordUpdatedMessage()
{
    return QStringLiteral("記録を更新しました。");
}

QString recordDeletedMessage()
{
    return QStringLiteral("記録を削除しました。");
}

} // namespace noonstride
