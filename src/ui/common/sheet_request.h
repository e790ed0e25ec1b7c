#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// moc cannot read the standard coroutine headers; it needs nothing from this one.
#ifndef Q_MOC_RUN
#include "ui/common/pending_answer.h"
#endif

namespace noonstride {

// A modal sheet opened by a screen's C++ side and shown by the ModalSheet bound to it. The sheet reads
// `arguments`; it gives true through finish(true) when it did its job (a record saved), and a sheet that
// is dismissed (a click outside, Escape, dragged down) gives false.
class SheetRequest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap arguments READ arguments NOTIFY changed)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)

public:
    using QObject::QObject;

    QVariantMap arguments() const { return m_arguments; }
    bool isOpen() const { return m_isOpen; }

    // Opens the sheet with `arguments` and gives its result once it has closed.
    QCoro::Task<bool> open(QVariantMap arguments);
    Q_INVOKABLE void finish(bool result);

Q_SIGNALS:
    void changed();

private:
    QVariantMap m_arguments;
    bool m_isOpen = false;
    PendingAnswer<bool> m_result{false};
};

} // namespace noonstride
