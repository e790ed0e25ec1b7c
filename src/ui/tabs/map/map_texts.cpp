/*
 * Builds the Map tab's visible texts from a mode, a base name, a place entry or a count, using the
 * shared number and distance formats. Every function is pure and returns a fresh string or list,
 * so callers may rebuild them on each change without keeping state.
 */
#include "map_texts.h"

#include "ui/common/display_formats.h"

namespace noonstride {
namespace {

QString visitCountTag(int visitCount)
{
    return QStringLiteral("%1 records").arg(visitCount);
}

QString averageTag(double averageDifficulty)
{
    return QStringLiteral("avg ") + formatWholeNumber(averageDifficulty);
}

} // namespace

QString mapCardSubtitle(MapMode mode)
{
    // Only the nearby mode gets the walking-radius text; myMap, and any other value, gets the
    // current-base text.
    return mode == MapMode::nearby
               ? QStringLiteral("基準値から徒歩15分圏内に登録したユーザーのお店をまとめて表示します。")
               : QStringLiteral("現在の基準値で記録したお店をマップで振り返ります。");
}

QString baseBannerText(const QString &baseName)
{
    return QStringLiteral("基準値: ") + baseName;
}

QStringList summaryTags(const SharedPlaceEntry &entry)
{
    QStringList tags{visitCountTag(entry.visitCount), averageTag(entry.averageDifficulty),
                     QStringLiteral("best ") + formatMeters(entry.bestRouteMeters)};
    // The floor label is added as a fourth tag only when it is non-empty, so a place without one
    // shows exactly three tags.
    if (!entry.place.floorLabel().isEmpty())
        tags.append(entry.place.floorLabel());
    return tags;
}

QStringList rankingTags(const SharedPlaceEntry &entry)
{
    // Unlike summaryTags, the distance here is prefixed "route" and no floor label is added, so
    // every ranking row has exactly three tags.
    return {visitCountTag(entry.visitCount), averageTag(entry.averageDifficulty),
            QStringLiteral("route ") + formatMeters(entry.bestRouteMeters)};
}

QString deletePlaceRecordsTitle(const QString &placeName)
{
    return placeName + QStringLiteral(" の記録を削除しますか？");
}

QString deletePlaceRecordsMessage(int visitCount)
{
    return QStringLiteral("この基準地点に紐づく %1 件の記録を削除します。削除後は元に戻せません。")
        .arg(visitCount);
}

QString placeRecordsDeletedMessage(int deletedCount)
{
    return QStringLiteral("%1 件の記録を削除しました。").arg(deletedCount);
}

QString mapRecordUpdatedMessage()
{
    return QStringLiteral("記録を更新しました。");
}

} // namespace noonstride
