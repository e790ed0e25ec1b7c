#pragma once

#include "records/errors.h"
#include "services/config/local_config_service.h"
#include "services/signin/secret_store.h"

#include <QMap>

namespace noonstride::testing {

// A keychain in memory. With `available` false it behaves like a machine without a Secret Service.
class MemorySecretStore : public SecretStore
{
public:
    QMap<QString, QString> secrets;
    bool available = true;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        check();
        if (!secrets.contains(key)) {
            co_return std::nullopt;
        }
        co_return secrets.value(key);
    }
    QCoro::Task<> write(QString key, QString secret) override
    {
        check();
        secrets.insert(key, secret);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        check();
        secrets.remove(key);
        co_return;
    }

private:
    void check() const
    {
        if (!available) {
            throw SecretStoreError(QStringLiteral("no keychain"));
        }
    }
};

// Configuration files in memory, served like the packaged assets.
class MemoryAssetBundle : public AssetBundle
{
public:
    QMap<QString, QString> files;

    QCoro::Task<QStringList> listAssets() override { co_return files.keys(); }
    QCoro::Task<QString> loadText(QString path) override
    {
        if (!files.contains(path)) {
            throw Failure(QStringLiteral("no asset ") + path);
        }
        co_return files.value(path);
    }
};

} // namespace noonstride::testing
