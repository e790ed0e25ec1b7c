#pragma once

// The Map tab's texts: the card's subtitle per mode, the base banner, the tags of the selected place and
// of a ranking row, and the question and message of deleting a place's records. Pure functions.
#include "ui/tabs/map/map_entries.h"

#include <QString>
#include <QStringList>

namespace noonstride {

// The tab's two modes, in the order of their cards.
enum class MapMode
{
    myMap,
    nearby
};

QString mapCardSubtitle(MapMode mode);
// "基準値: 本社".
QString baseBannerText(const QString &baseName);
// The selected place's tags: "3 records", "avg 682", "best 412m" and its floor label when it has one.
QStringList summaryTags(const SharedPlaceEntry &entry);
// A ranking row's tags: "3 records", "avg 682", "route 412m".
QStringList rankingTags(const SharedPlaceEntry &entry);

// "麺処 西新宿 の記録を削除しますか？" and "この基準地点に紐づく 3
// 件の記録を削除します。削除後は元に戻せません。".
QString deletePlaceRecordsTitle(const QString &placeName);
QString deletePlaceRecordsMessage(int visitCount);
// "3 件の記録を削除しました。".
QString placeRecordsDeletedMessage(int deletedCount);
QString mapRecordUpdatedMessage();

} // namespace noonstride
