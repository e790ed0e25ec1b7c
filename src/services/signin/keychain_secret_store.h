#pragma once

#include "services/signin/secret_store.h"

namespace noonstride {

// SecretStore on the desktop keychain through QtKeychain (the Secret Service on Linux). QtKeychain's
// plain-text fallback stays off: without a keychain every operation fails with SecretStoreError.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString serviceName = QStringLiteral("noonstride"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString secret) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_serviceName;
};

} // namespace noonstride
