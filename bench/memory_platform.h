#pragma once

// What the controller benchmarks stand on instead of the disk: a preferences store in memory, and no
// bundled configuration files.
#include "services/config/local_config_service.h"
#include "services/store/preferences_store.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride::bench {

class MemoryStore : public PreferencesStore
{
public:
    QMap<QString, QByteArray> values;

    QCoro::Task<std::optional<QByteArray>> readText(QString key) override
    {
        const auto it = values.constFind(key);
        co_return it == values.cend() ? std::nullopt : std::optional(*it);
    }
    QCoro::Task<> writeText(QString key, QByteArray text) override
    {
        values.insert(key, text);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
};

class NoAssets : public AssetBundle
{
public:
    QCoro::Task<QStringList> listAssets() override { co_return QStringList(); }
    QCoro::Task<QString> loadText(QString) override { co_return QString(); }
};

} // namespace noonstride::bench
