#pragma once

#include "records/errors.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// The operating system's store for secrets is missing, locked or refused the operation.
class SecretStoreError : public Failure
{
public:
    using Failure::Failure;
};

// Keeps small secrets (the Google refresh token) out of every plain-text file. Implementations never
// fall back to storing a secret in the clear; they fail with SecretStoreError instead.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // The secret stored under the key, or none when there is none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString secret) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace noonstride
