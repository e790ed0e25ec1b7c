// The built program on a fresh account: it must show its window and end cleanly, with no QML warnings,
// also where there is no keychain.
#include "host_run.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace noonstride::test {
namespace {

TEST(HostStart, FirstFrameOnAFreshAccountWithoutKeychainEndsCleanly)
{
    TempDir root;
    const HostRun run =
        runHost(QStringLiteral(NOONSTRIDE_HOST_EXECUTABLE), freshUserEnvironment(root.path()));

    ASSERT_TRUE(run.finished) << run.describe().toStdString();
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.describe().toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.describe().toStdString();
    EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("first frame shown; window title \"Noonstride\"")))
        << run.describe().toStdString();
    const QStringList warnings = qmlWarnings(run.standardError);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

} // namespace
} // namespace noonstride::test
