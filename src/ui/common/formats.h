#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace noonstride {

// The display formats and field decoration rules for QML (see display_formats.h and form_rules.h).
class Formats : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString meters(double meters) const;
    Q_INVOKABLE QString wholeNumber(double value) const;
    Q_INVOKABLE QString date(const QDateTime &time) const;
    Q_INVOKABLE QString visitTime(const QDateTime &time) const;
    Q_INVOKABLE QString fieldLabel(const QString &label, bool isRequired) const;
    Q_INVOKABLE QString helperText(bool isRequired) const;
};

} // namespace noonstride
