#pragma once

#include "records/errors.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// The preferences store could not create, write, read or remove a value; the message names the path and
// the system's reason.
class StoreError : public Failure
{
public:
    using Failure::Failure;
};

// A durable key-value store of texts (UTF-8). Every write replaces the whole value atomically: after a
// failed write the previous value is still there. Failures are raised as StoreError.
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;

    // The text under `key`, or none when the key was never written or was removed.
    virtual QCoro::Task<std::optional<QByteArray>> readText(QString key) = 0;
    virtual QCoro::Task<> writeText(QString key, QByteArray text) = 0;
    // Writes the concatenation of `pieces` as one value, as writeText does. Stores that can write the
    // pieces without joining them first (a large list of records kept as one text each) override it.
    virtual QCoro::Task<> writeTextPieces(QString key, QList<QByteArray> pieces);
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace noonstride
