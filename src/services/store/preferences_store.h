#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace noonstride {

// A durable key-value store of texts (UTF-8). Every write replaces the whole value atomically: after a
// failed write the previous value is still there. Failures are raised as StoreError.
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;

    // The text under `key`, or none when the key was never written or was removed.
    virtual QCoro::Task<std::optional<QByteArray>> readText(QString key) = 0;
    virtual QCoro::Task<> writeText(QString key, QByteArray text) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace noonstride
