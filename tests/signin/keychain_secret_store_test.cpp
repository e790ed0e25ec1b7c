#include "services/signin/keychain_secret_store.h"
#include "task_outcome.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace noonstride::testing {
namespace {

// The real keychain. Where the machine has a Secret Service (for instance under dbus-run-session with an
// unlocked gnome-keyring) the secret makes a round trip; where it has none, every operation must fail
// with SecretStoreError instead of falling back to a file.
TEST(KeychainSecretStoreTest, KeepsSecretsInTheKeychainOrFails)
{
    KeychainSecretStore store(QStringLiteral("noonstride-tests"));
    const QString key = QStringLiteral("google_refresh_token/keychain-test");
    const QString secret = QStringLiteral("1//keychain-test-secret");

    const std::exception_ptr written = runToEnd(store.write(key, secret));
    if (written) {
        EXPECT_THROW(std::rethrow_exception(written), SecretStoreError);
        // Reading gives nothing back (or fails too).
        const Outcome<std::optional<QString>> read = runToEnd(store.read(key));
        EXPECT_TRUE(read.error || !read.value->has_value());
        // Nothing was written in the clear where QtKeychain's file fallback would put it.
        const QString settingsDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        for (const QString &file : QDir(settingsDir).entryList(QDir::Files | QDir::NoDotAndDotDot)) {
            QFile candidate(QDir(settingsDir).filePath(file));
            ASSERT_TRUE(candidate.open(QIODevice::ReadOnly));
            EXPECT_FALSE(candidate.readAll().contains(secret.toUtf8())) << file.toStdString();
        }
        GTEST_SKIP() << "no Secret Service on this machine; the failure path was checked";
    }

    const Outcome<std::optional<QString>> read = runToEnd(store.read(key));
    ASSERT_FALSE(read.error);
    EXPECT_EQ(*read.value, secret);

    EXPECT_FALSE(runToEnd(store.remove(key)));
    const Outcome<std::optional<QString>> afterRemoval = runToEnd(store.read(key));
    ASSERT_FALSE(afterRemoval.error);
    EXPECT_FALSE(afterRemoval.value->has_value());
    // Removing what is not there succeeds.
    EXPECT_FALSE(runToEnd(store.remove(key)));
}

} // namespace
} // namespace noonstride::testing
