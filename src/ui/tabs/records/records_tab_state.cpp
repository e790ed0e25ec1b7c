/*
 * Keeps the Records tab in step with the controller: each controller change runs refresh, which
 * re-sorts the history only when the record list or the sort changed, and recomputes the best
 * tiles only for a new list. Edit and delete run as coroutines that wait on the record sheet or
 * the confirmation prompt, then report through the optional message sink. Each coroutine holds a
 * QPointer to itself and checks it after every suspension, since the tab may be destroyed while it
 * waits.
 */
#include "records_tab_state.h"

#include "records/errors.h"
#include "ui/common/place_variant.h"
#include "ui/common/record_place.h"

namespace noonstride {
namespace {

QVariantMap tileValue(const BestTile &tile)
{
    return {{QStringLiteral("text"), tile.text}, {QStringLiteral("value"), tile.value}};
}

} // namespace

RecordsTabState::RecordsTabState(QObject *parent)
    : QObject(parent), m_history(this), m_deletePrompt(this), m_recordSheet(this)
{
    // Without a controller this publishes the three "none" tiles, so bestTiles is never empty,
    // even before the controller is set.
    refreshBestTiles();
}

void RecordsTabState::setController(NoonstrideController *controller)
{
    if (controller == m_controller)
        return;
    // Drops every connection from the old controller to this object, so its later notifications no
    // longer reach refresh.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &NoonstrideController::changed, this, &RecordsTabState::refresh);
    // Runs on a null controller as well, which clears the history and resets the tiles.
    refresh();
    Q_EMIT controllerChanged();
}

void RecordsTabState::setMessages(TransientMessages *messages)
{
    if (messages == m_messages)
        return;
    m_messages = messages;
    Q_EMIT messagesChanged();
}

QString RecordsTabState::scoreLine() const
{
    return scoreVersionLine(m_controller ? m_controller->outdatedScoreCount() : 0);
}

QStringList RecordsTabState::sortLabels() const
{
    return sortChipLabels();
}

int RecordsTabState::sortIndex() const
{
    return m_controller ? int(m_controller->sort()) : 0;
}

void RecordsTabState::selectSort(int index)
{
    // Indices outside the chip labels are ignored, so RecordSort is only built from a value that
    // has a chip.
    if (!m_controller || index < 0 || index >= sortChipLabels().size())
        return;
    m_controller->updateSort(RecordSort(index));
}

QCoro::Task<> RecordsTabState::recalculateScores()
{
    if (!m_controller)
        co_return;
    QPointer<RecordsTabState> self(this);
    QString message;
    try {
        const int changedCount = co_await m_controller->recalculateScores();
        message = recalculationMessage(changedCount);
    } catch (const std::exception &failure) {
        message = failureText(failure);
    }
    // The tab may have gone while the records were written.
    if (self)
        showMessage(message);
}

QCoro::Task<> RecordsTabState::editRecord(QString recordId)
{
    // The record is looked up in what the history shows, so an id that has already left the list
    // does nothing.
    const std::optional<LunchChallengeRecord> record = shownRecord(recordId);
    if (!record)
        co_return;
    QPointer<RecordsTabState> self(this);
    QVariantMap arguments;
    try {
        // Building the place form can throw; the failure is shown as a message and the sheet is
        // not opened.
        arguments = {{QStringLiteral("place"), placeToVariantMap(recordPlace(*record))},
                     {QStringLiteral("recordId"), record->id()}};
    } catch (const std::exception &failure) {
        showMessage(failureText(failure));
        co_return;
    }
    const bool saved = co_await m_recordSheet.open(std::move(arguments));
    // The list follows the controller's notification; only the message is left to say.
    if (saved && self)
        showMessage(recordUpdatedMessage());
}

QCoro::Task<> RecordsTabState::deleteRecord(QString recordId)
{
    const std::optional<LunchChallengeRecord> record = shownRecord(recordId);
    if (!record || !m_controller)
        co_return;
    QPointer<RecordsTabState> self(this);
    const bool confirmed =
        co_await m_deletePrompt.ask(deleteRecordTitle(recordPlace(*record).name()), deleteRecordMessage());
    // The controller is checked again because it may have been cleared while the question was
    // open.
    if (!confirmed || !self || !m_controller)
        co_return;
    QString message;
    try {
        co_await m_controller->deleteRecord(recordId);
        message = recordDeletedMessage();
    } catch (const std::exception &failure) {
        message = failureText(failure);
    }
    if (self)
        showMessage(message);
}

std::optional<LunchChallengeRecord> RecordsTabState::shownRecord(const QString &recordId) const
{
    for (const LunchChallengeRecord &record : m_history.records()) {
        if (record.id() == recordId)
            return record;
    }
    return std::nullopt;
}

void RecordsTabState::refresh()
{
    if (m_controller) {
        const QList<LunchChallengeRecord> records = m_controller->records();
        // A list sharing storage with the one last shown counts as unchanged unless the history's
        // row count differs from it.
        const bool newRecords =
            !records.isSharedWith(m_shownRecords) || m_history.rowCount() != records.size();
        // A sort change alone re-sorts the same records; the tiles stay, since they do not depend
        // on the order.
        if (newRecords || m_controller->sort() != m_shownSort) {
            m_shownRecords = records;
            m_shownSort = m_controller->sort();
            m_history.setRecords(m_controller->sortedRecords());
        }
        if (newRecords)
            refreshBestTiles();
    } else {
        m_shownRecords.clear();
        m_history.setRecords({});
        refreshBestTiles();
    }
    Q_EMIT changed();
}

void RecordsTabState::refreshBestTiles()
{
    std::optional<LunchChallengeRecord> longest;
    std::optional<LunchChallengeRecord> hardest;
    std::optional<PlaceVisits> mostVisited;
    if (m_controller) {
        longest = m_controller->bestDistanceRecord();
        hardest = m_controller->bestDifficultyRecord();
        try {
            mostVisited = m_controller->mostVisitedPlace();
        } catch (const Failure &) {
            // A snapshot without a readable name: the tile says there is none rather than take the tab down.
        }
    }
    QVariantList tiles{tileValue(longestRouteTile(longest)), tileValue(highestDifficultyTile(hardest)),
                       tileValue(mostVisitedTile(mostVisited))};
    // Equal tiles emit nothing, so the views do not redraw after a refresh that changed none of
    // them.
    if (tiles == m_bestTiles)
        return;
    m_bestTiles = std::move(tiles);
    Q_EMIT bestTilesChanged();
}

void RecordsTabState::showMessage(const QString &text)
{
    // Without a message sink the text is dropped.
    if (m_messages)
        m_messages->show(text);
}

} // namespace noonstride
