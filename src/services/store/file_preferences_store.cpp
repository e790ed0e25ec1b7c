#include "file_preferences_store.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace noonstride {
namespace {

bool isValidKey(const QString &key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const char *what, const QString &path, const QString &reason)
{
    throw StoreError(
        QStringLiteral("Preferences store: cannot %1 %2: %3").arg(QLatin1StringView(what), path, reason));
}

// Closes a POSIX file descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Writes every byte of `pieces` to `fd`, in order, continuing after partial writes and interruptions.
// Returns 0, or the errno of the failure.
int writeAll(int fd, const QList<QByteArray> &pieces)
{
    std::vector<iovec> buffers;
    buffers.reserve(std::size_t(pieces.size()));
    for (const QByteArray &piece : pieces) {
        if (!piece.isEmpty())
            buffers.push_back({const_cast<char *>(piece.constData()), std::size_t(piece.size())});
    }
    std::size_t next = 0;
    while (next < buffers.size()) {
        const int count = int(std::min<std::size_t>(IOV_MAX, buffers.size() - next));
        const ssize_t written = ::writev(fd, buffers.data() + next, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        // Skips what was written: whole buffers, then the start of a partly written one.
        auto left = std::size_t(written);
        while (left > 0 && left >= buffers[next].iov_len) {
            left -= buffers[next].iov_len;
            ++next;
        }
        if (left > 0) {
            buffers[next].iov_base = static_cast<char *>(buffers[next].iov_base) + left;
            buffers[next].iov_len -= left;
        }
    }
    return 0;
}

} // namespace

FilePreferencesStore::FilePreferencesStore(QString directory) : m_directory(std::move(directory)) {}

QString FilePreferencesStore::filePath(const QString &key) const
{
    if (!isValidKey(key))
        throw StoreError(
            QStringLiteral("Preferences store: invalid key \"%1\" (only a-z, 0-9 and _ are allowed)")
                .arg(key));
    return m_directory + QLatin1Char('/') + key + QLatin1String(".json");
}

QCoro::Task<std::optional<QByteArray>> FilePreferencesStore::readText(QString key)
{
    co_return read(key);
}

QCoro::Task<> FilePreferencesStore::writeText(QString key, QByteArray text)
{
    write(key, {text});
    co_return;
}

QCoro::Task<> FilePreferencesStore::writeTextPieces(QString key, QList<QByteArray> pieces)
{
    write(key, pieces);
    co_return;
}

QCoro::Task<> FilePreferencesStore::remove(QString key)
{
    removeFile(key);
    co_return;
}

std::optional<QByteArray> FilePreferencesStore::read(const QString &key) const
{
    const QString path = filePath(key);
    // Opened here rather than through QFile so that "absent" (ENOENT) is told apart from real failures.
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        fail("read", path, systemError(error));
    }
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        fail("read", path, file.errorString());
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail("read", path, file.errorString());
    return text;
}

void FilePreferencesStore::write(const QString &key, const QList<QByteArray> &pieces) const
{
    const QString path = filePath(key);
    createDirectory();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail("write", path, file.errorString());
    // Written and synced through the descriptor: QSaveFile reports a failed write without the system's
    // reason, and ignores a failed sync. The new content must be on disk before it replaces the old.
    if (const int error = writeAll(file.handle(), pieces); error != 0) {
        const QString reason = systemError(error);
        file.cancelWriting();
        fail("write", path, reason);
    }
    if (::fsync(file.handle()) != 0) {
        const QString reason = systemError(errno);
        file.cancelWriting();
        fail("write", path, reason);
    }
    if (!file.commit())
        fail("commit", path, file.errorString());
    syncDirectory();
}

void FilePreferencesStore::removeFile(const QString &key) const
{
    const QString path = filePath(key);
    std::error_code error;
    // An absent file is no failure: the key is gone either way.
    const bool removed = std::filesystem::remove(QFile::encodeName(path).toStdString(), error);
    if (error)
        fail("remove", path, QString::fromLocal8Bit(error.message()));
    if (removed)
        syncDirectory();
}

void FilePreferencesStore::createDirectory() const
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(m_directory).toStdString(), error);
    if (error)
        fail("create the directory", m_directory, QString::fromLocal8Bit(error.message()));
}

void FilePreferencesStore::syncDirectory() const
{
    // Makes the rename or removal itself durable.
    const FileDescriptor fd(
        ::open(QFile::encodeName(m_directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        fail("sync the directory", m_directory, systemError(errno));
    if (::fsync(fd.get()) != 0)
        fail("sync the directory", m_directory, systemError(errno));
}

} // namespace noonstride
