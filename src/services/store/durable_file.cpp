#include "services/store/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace noonstride {
namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a POSIX file descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { reset(); }
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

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

QByteArray randomSuffix()
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char &c : suffix)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return suffix;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates and locks a new temporary file beside `path`. The lock is taken right after creating it; a
// cleaner that removed the file in between (it was not locked yet) is noticed, and another name is tried.
std::pair<QByteArray, int> createLockedTemporary(const QByteArray &path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = path + '.' + randomSuffix();
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw DurableWriteError("write", systemError(errno));
        }
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(name.constData(), &named) == 0 && sameFile(opened, named))
            return {name, fd};
        ::close(fd);
    }
    throw DurableWriteError("write", QStringLiteral("no temporary file could be created"));
}

} // namespace

DurableWriteError::DurableWriteError(const char *step, QString reason)
    : std::runtime_error(reason.toStdString()), m_step(step), m_reason(std::move(reason))
{
}

void syncDirectory(const QString &directory)
{
    const FileDescriptor fd(
        ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        throw DurableWriteError("sync the directory", systemError(errno));
    if (::fsync(fd.get()) != 0)
        throw DurableWriteError("sync the directory", systemError(errno));
}

void writeFileDurably(const QString &path, const QList<QByteArray> &pieces, ExistingFile existing)
{
    const QByteArray target = QFile::encodeName(path);
    auto [temporary, descriptor] = createLockedTemporary(target);
    FileDescriptor fd(descriptor);
    bool committed = false;
    const auto fail = [&](const char *step, int error) {
        if (!committed)
            ::unlink(temporary.constData());
        throw DurableWriteError(step, systemError(error));
    };

    // The new content must be on disk before it takes the old one's place.
    if (const int error = writeAll(fd.get(), pieces); error != 0)
        fail("write", error);
    struct stat old
    {
    };
    if (::stat(target.constData(), &old) == 0 && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
        fail("write", errno);
    if (::fsync(fd.get()) != 0)
        fail("write", errno);

    if (existing == ExistingFile::replace) {
        if (::rename(temporary.constData(), target.constData()) != 0)
            fail("commit", errno);
        committed = true;
    } else {
        // link() never replaces: an existing file makes it fail with EEXIST.
        if (::link(temporary.constData(), target.constData()) != 0)
            fail("commit", errno);
        committed = true;
        ::unlink(temporary.constData());
    }
    // Released only now: until the rename the temporary file is this writer's.
    fd.reset();
    syncDirectory(QFileInfo(path).absolutePath());
}

int removeStaleTemporaryFiles(const QString &directory, const QString &namePattern)
{
    const QRegularExpression temporaryName(
        QRegularExpression::anchoredPattern(namePattern + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString &name : names) {
        if (!temporaryName.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(directory + u'/' + name);
        const FileDescriptor fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (fd.get() < 0)
            continue;
        // A writer holds the lock from creating its temporary file until it has renamed it: a file that
        // can be locked now has no writer any more.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (::fstat(fd.get(), &opened) != 0 || ::lstat(path.constData(), &named) != 0 ||
            !sameFile(opened, named))
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    if (removed > 0) {
        try {
            syncDirectory(directory);
        } catch (const DurableWriteError &) {
        }
    }
    return removed;
}

} // namespace noonstride
