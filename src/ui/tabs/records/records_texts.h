#pragma once

// The Records tab's texts: one history row per record, the score-version line and the messages of
// re-scoring. Pure functions, computed in C++ so that the list stays cheap to draw.
#include "records/lunch_challenge_record.h"

#include <QString>
#include <QStringList>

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

// "現行スコアバージョン: v2 / 未更新: 3件".
QString scoreVersionLine(int outdatedCount);
// What re-scoring reports: "再計算の差分はありませんでした。" or "3 件のスコアを再計算しました。".
QString recalculationMessage(int changedCount);
// The sort chips' labels, in the order of the sort values.
QStringList sortChipLabels();

} // namespace noonstride
