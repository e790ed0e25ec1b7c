#pragma once

#include "controller/noonstride_controller.h"
#include "ui/common/transient_messages.h"
#include "ui/tabs/records/record_list_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace noonstride {

// The Records tab's state: the score-version line, re-scoring with its message, the sort chips and the
// history rows. Created by RecordsTab.qml with the controller and the home screen's messages; everything
// it shows follows the controller's notifications.
class RecordsTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(noonstride::NoonstrideController *controller READ controller WRITE setController NOTIFY
                   controllerChanged REQUIRED)
    Q_PROPERTY(noonstride::TransientMessages *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(QString scoreLine READ scoreLine NOTIFY changed)
    Q_PROPERTY(bool hasRecords READ hasRecords NOTIFY changed)
    Q_PROPERTY(QStringList sortLabels READ sortLabels CONSTANT)
    Q_PROPERTY(int sortIndex READ sortIndex NOTIFY changed)
    Q_PROPERTY(noonstride::RecordListModel *history READ history CONSTANT)

public:
    explicit RecordsTabState(QObject *parent = nullptr);

    NoonstrideController *controller() const { return m_controller; }
    void setController(NoonstrideController *controller);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);

    QString scoreLine() const;
    bool hasRecords() const { return m_controller && m_controller->recordCount() > 0; }
    QStringList sortLabels() const;
    int sortIndex() const;
    RecordListModel *history() { return &m_history; }

    // Tapping a chip, also the selected one, sorts by it.
    Q_INVOKABLE void selectSort(int index);
    // "再計算": re-scores every record and says how many changed.
    Q_INVOKABLE void recalculate() { recalculateScores(); }
    QCoro::Task<> recalculateScores();

Q_SIGNALS:
    void controllerChanged();
    void messagesChanged();
    void changed();

private:
    void refresh();
    void showMessage(const QString &text);

    QPointer<NoonstrideController> m_controller;
    QPointer<TransientMessages> m_messages;
    RecordListModel m_history;
    // What the history shows was sorted from: only a new list or another order sorts again.
    QList<LunchChallengeRecord> m_shownRecords;
    RecordSort m_shownSort = RecordSort::latest;
};

} // namespace noonstride
