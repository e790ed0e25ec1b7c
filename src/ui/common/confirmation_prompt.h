#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// moc cannot read the standard coroutine headers; it needs nothing from this one.
#ifndef Q_MOC_RUN
#include "ui/common/pending_answer.h"
#endif

namespace noonstride {

// A confirmation question asked by a screen's C++ side and answered by the dialog bound to it
// (ConfirmDialog's `prompt`). "削除" answers true; "キャンセル" and every other way of closing answer false.
class ConfirmationPrompt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)

public:
    using QObject::QObject;

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    bool isOpen() const { return m_isOpen; }

    // Opens the question and gives the answer once the dialog closes.
    QCoro::Task<bool> ask(QString title, QString message);
    Q_INVOKABLE void answer(bool confirmed);

Q_SIGNALS:
    void changed();

private:
    QString m_title;
    QString m_message;
    bool m_isOpen = false;
    PendingAnswer<bool> m_answer{false};
};

} // namespace noonstride
