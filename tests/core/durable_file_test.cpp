// Durable writes and their temporary files: leftovers of killed writers are removed when the store is
// first used, a temporary file another process is writing is not, and an existing file keeps its
// permissions and, when asked, is never replaced.

#include "await_task.h"
#include "services/store/durable_file.h"
#include "services/store/file_preferences_store.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace noonstride;

namespace {

QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A temporary file as another process's writer holds it: open and locked.
class LiveWriter
{
public:
    explicit LiveWriter(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666))
    {
        EXPECT_GE(m_fd, 0) << std::strerror(errno);
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
    }
    ~LiveWriter() { ::close(m_fd); }
    LiveWriter(const LiveWriter &) = delete;
    LiveWriter &operator=(const LiveWriter &) = delete;

private:
    int m_fd;
};

TEST(StoreLeftovers, TemporaryFilesOfKilledWritersAreRemovedAtFirstUseButNotLiveOnes)
{
    test::TempDir temp;
    const QString directory = temp.filePath("preferences");
    ASSERT_TRUE(QDir().mkpath(directory));
    writeFile(directory + "/records.json", "[]");
    // Left by writers killed between creating and renaming (names as QSaveFile and this store make them).
    writeFile(directory + "/records.json.AbC123", QByteArray(1024 * 1024, 'x'));
    writeFile(directory + "/places.json.zzzzzz", "[");
    writeFile(directory + "/base_location.json.Q9w8e7", "");
    // Not temporary files of the store.
    writeFile(directory + "/records.json.bak", "kept");
    writeFile(directory + "/notes.txt.abcdef", "kept");
    writeFile(directory + "/Records.json.abcdef", "kept");
    {
        const LiveWriter writer(directory + "/places.json.L1ve00");

        FilePreferencesStore store(directory);
        EXPECT_EQ(test::await(store.readText("records")), std::optional<QByteArray>("[]"));

        EXPECT_EQ(filesIn(directory),
                  QStringList({"Records.json.abcdef", "notes.txt.abcdef", "places.json.L1ve00",
                               "records.json", "records.json.bak"}));
    }
    // Once its writer has gone, a later start removes it too.
    FilePreferencesStore next(directory);
    test::await(next.writeText("places", "[]"));
    EXPECT_EQ(filesIn(directory), QStringList({"Records.json.abcdef", "notes.txt.abcdef", "places.json",
                                               "records.json", "records.json.bak"}));
}

TEST(DurableFile, KeepsPermissionsAndNeverReplacesWhenAskedNotTo)
{
    test::TempDir temp;
    const QString path = temp.filePath("value.json");
    writeFileDurably(path, {"first"}, ExistingFile::replace);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);

    writeFileDurably(path, {"sec", "ond"}, ExistingFile::replace);
    EXPECT_EQ(readFile(path), "second");
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    try {
        writeFileDurably(path, {"third"}, ExistingFile::keep);
        ADD_FAILURE() << "replaced";
    } catch (const DurableWriteError &error) {
        EXPECT_STREQ(error.step(), "commit");
        EXPECT_EQ(error.reason(), QString::fromLocal8Bit(std::strerror(EEXIST)));
    }
    EXPECT_EQ(readFile(path), "second");
    writeFileDurably(temp.filePath("new.json"), {"new"}, ExistingFile::keep);
    EXPECT_EQ(readFile(temp.filePath("new.json")), "new");
    EXPECT_EQ(filesIn(temp.path()), QStringList({"new.json", "value.json"}));
}

} // namespace
