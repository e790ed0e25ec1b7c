#pragma once

#include "controller/noonstride_controller.h"
#include "ui/common/confirmation_prompt.h"
#include "ui/common/sheet_request.h"
#include "ui/common/transient_messages.h"
#include "ui/tabs/records/record_list_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace noonstride {

// The Records tab's state: the best tiles, the score-version line, re-scoring with its message, the sort
// chips, the history rows, and editing (through the record sheet) and deleting (after a confirmation) of a
// record. Created by RecordsTab.qml with the controller and the home screen's messages; everything it
// shows follows the controller's notifications.
class RecordsTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(noonstride::NoonstrideController *controller READ controller WRITE setController NOTIFY
                   controllerChanged REQUIRED)
    Q_PROPERTY(noonstride::TransientMessages *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    // The "Best" card: three {text, value} tiles, longest route, highest difficulty, most visited.
    Q_PROPERTY(QVariantList bestTiles READ bestTiles NOTIFY bestTilesChanged)
    Q_PROPERTY(QString scoreLine READ scoreLine NOTIFY changed)
    Q_PROPERTY(bool hasRecords READ hasRecords NOTIFY changed)
    Q_PROPERTY(QStringList sortLabels READ sortLabels CONSTANT)
    Q_PROPERTY(int sortIndex READ sortIndex NOTIFY changed)
    Q_PROPERTY(noonstride::RecordListModel *history READ history CONSTANT)
    // Answered by the tab's ConfirmDialog and RecordSheet.
    Q_PROPERTY(noonstride::ConfirmationPrompt *deletePrompt READ deletePrompt CONSTANT)
    Q_PROPERTY(noonstride::SheetRequest *recordSheet READ recordSheet CONSTANT)

public:
    explicit RecordsTabState(QObject *parent = nullptr);

    NoonstrideController *controller() const { return m_controller; }
    void setController(NoonstrideController *controller);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);

    QVariantList bestTiles() const { return m_bestTiles; }
    QString scoreLine() const;
    bool hasRecords() const { return m_controller && m_controller->recordCount() > 0; }
    QStringList sortLabels() const;
    int sortIndex() const;
    RecordListModel *history() { return &m_history; }
    ConfirmationPrompt *deletePrompt() { return &m_deletePrompt; }
    SheetRequest *recordSheet() { return &m_recordSheet; }

    // Tapping a chip, also the selected one, sorts by it.
    Q_INVOKABLE void selectSort(int index);
    // "再計算": re-scores every record and says how many changed.
    Q_INVOKABLE void recalculate() { recalculateScores(); }
    QCoro::Task<> recalculateScores();
    // A row's edit button: the record sheet for that record, then "記録を更新しました。" once saved.
    Q_INVOKABLE void edit(const QString &recordId) { editRecord(recordId); }
    QCoro::Task<> editRecord(QString recordId);
    // A row's delete button: asks, deletes on yes, then "記録を削除しました。".
    Q_INVOKABLE void remove(const QString &recordId) { deleteRecord(recordId); }
    QCoro::Task<> deleteRecord(QString recordId);

Q_SIGNALS:
    void controllerChanged();
    void messagesChanged();
    void changed();
    void bestTilesChanged();

private:
    void refresh();
    void refreshBestTiles();
    // The record of that identity as the history shows it.
    std::optional<LunchChallengeRecord> shownRecord(const QString &recordId) const;
    void showMessage(const QString &text);

    QPointer<NoonstrideController> m_controller;
    QPointer<TransientMessages> m_messages;
    RecordListModel m_history;
    ConfirmationPrompt m_deletePrompt;
    SheetRequest m_recordSheet;
    QVariantList m_bestTiles;
    // What the history shows was sorted from: only a new list or another order sorts again.
    QList<LunchChallengeRecord> m_shownRecords;
    RecordSort m_shownSort = RecordSort::latest;
};

} // namespace noonstride
