#pragma once

// The Records tab's texts: one history row per record, the score-version line and the messages of
// re-scoring. Pure functions, computed in C++ so that the list stays cheap to draw.
#include "controller/noonstride_controller.h"
#include "records/lunch_challenge_record.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace noonstride {

// Everything a history row shows, in display form.
struct RecordRow
{
    QString recordId;
    QString placeName;
    // The visit date without padding: "2025/3/7".
    QString dateText;
    // Shown also when empty.
    QString address;
    // route, straight, vertical, score, floor, entry, elevator, ride count, dine type, score version.
    QStringList tags;
    // "拠点縦移動 2F / 店舗縦移動 3F".
    QString floorsLine;
    // Each empty when the row does not show it.
    QString menuLine;
    QString priceLine;
    QString paymentLine;
    QString memo;

    bool operator==(const RecordRow &) const = default;
};

// The row of a record; the place comes from the record's snapshot.
RecordRow buildRecordRow(const LunchChallengeRecord &record);

// A tile of the "Best" card: the caption with the place's name, and the value shown at its right end.
// Without a record both read as "<caption>: まだ記録なし" and no value.
struct BestTile
{
    QString text;
    QString value;

    bool operator==(const BestTile &) const = default;
};

// "Longest route: 麺処 西新宿" with the route in whole metres ("412m").
BestTile longestRouteTile(const std::optional<LunchChallengeRecord> &record);
// "Highest difficulty: 麺処 西新宿" with the score without decimals ("682").
BestTile highestDifficultyTile(const std::optional<LunchChallengeRecord> &record);
// "Most visited: 麺処 西新宿" with the visit count ("5 回").
BestTile mostVisitedTile(const std::optional<PlaceVisits> &visits);

// "現行スコアバージョン: v2 / 未更新: 3件".
QString scoreVersionLine(int outdatedCount);
// What re-scoring reports: "再計算の差分はありませんでした。" or "3 件のスコアを再計算しました。".
QString recalculationMessage(int changedCount);
// The sort chips' labels, in the order of the sort values.
QStringList sortChipLabels();

// The question before a record is deleted: "麺処 西新宿 の記録を削除しますか？" and what it does.
QString deleteRecordTitle(const QString &placeName);
QString deleteRecordMessage();
// What editing and deleting report once done.
QString recordUpdatedMessage();
QString recordDeletedMessage();

} // namespace noonstride
