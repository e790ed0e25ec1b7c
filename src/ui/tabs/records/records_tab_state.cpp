#include "records_tab_state.h"

#include "records/errors.h"

namespace noonstride {

RecordsTabState::RecordsTabState(QObject *parent) : QObject(parent), m_history(this) {}

void RecordsTabState::setController(NoonstrideController *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &NoonstrideController::changed, this, &RecordsTabState::refresh);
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
    } catch (const Failure &failure) {
        message = failure.message();
    }
    // The tab may have gone while the records were written.
    if (self)
        showMessage(message);
}

void RecordsTabState::refresh()
{
    if (m_controller) {
        const QList<LunchChallengeRecord> records = m_controller->records();
        if (!records.isSharedWith(m_shownRecords) || m_controller->sort() != m_shownSort ||
            m_history.rowCount() != records.size()) {
            m_shownRecords = records;
            m_shownSort = m_controller->sort();
            m_history.setRecords(m_controller->sortedRecords());
        }
    } else {
        m_shownRecords.clear();
        m_history.setRecords({});
    }
    Q_EMIT changed();
}

void RecordsTabState::showMessage(const QString &text)
{
    if (m_messages)
        m_messages->show(text);
}

} // namespace noonstride
