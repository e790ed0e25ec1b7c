/*
 * Stores each key's text in its own file under a directory, built by filePath, which rejects any
 * key outside [a-z0-9_]+. Reads open the file through POSIX so that a missing file gives no value.
 * Writes create the directory and hand the pieces to writeFileDurably in replace mode. Removals
 * delete the file and sync the directory. Each of the four coroutines first calls
 * removeLeftoversOnce, so the stale temporary files are swept once per store object, before its
 * first file access. System and durable-write failures are rethrown as StoreError naming the path.
 */
#include "file_preferences_store.h"

#include "services/store/durable_file.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace noonstride {
namespace {

// A key must be non-empty and hold only a-z, 0-9 and "_". Since "/" and "." are refused, a key
// cannot name a path outside the directory; "Base" or "../x" return false.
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
    // The message reads "Preferences store: cannot <what> <path>: <reason>", where `what` is a
    // step such as "read" or "remove".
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
        // A descriptor from a failed open is negative and is not closed.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The file name of a key's value (and, followed by ".XXXXXX", of its temporary files).
const QString keyFileNamePattern = QStringLiteral("[a-z0-9_]+\\.json");

} // namespace

FilePreferencesStore::FilePreferencesStore(QString directory) : m_directory(std::move(directory)) {}

QString FilePreferencesStore::filePath(const QString &key) const
{
    if (!isValidKey(key))
        throw StoreError(
            QStringLiteral("Preferences store: invalid key \"%1\" (only a-z, 0-9 and _ are allowed)")
                .arg(key));
    // For example, the key "places" gives "<directory>/places.json".
    return m_directory + QLatin1Char('/') + key + QLatin1String(".json");
}

QCoro::Task<std::optional<QByteArray>> FilePreferencesStore::readText(QString key)
{
    // The sweep runs before the first read, so leftovers are gone before any value is served.
    removeLeftoversOnce();
    co_return read(key);
}

QCoro::Task<> FilePreferencesStore::writeText(QString key, QByteArray text)
{
    removeLeftoversOnce();
    write(key, {text});
    co_return;
}

QCoro::Task<> FilePreferencesStore::writeTextPieces(QString key, QList<QByteArray> pieces)
{
    removeLeftoversOnce();
    write(key, pieces);
    co_return;
}

QCoro::Task<> FilePreferencesStore::remove(QString key)
{
    removeLeftoversOnce();
    removeFile(key);
    co_return;
}

std::optional<QByteArray> FilePreferencesStore::read(const QString &key) const
{
    const QString path = filePath(key);
    // Opened here rather than through QFile so that "absent" (ENOENT) is told apart from real failures.
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // errno is copied at once, because later calls could overwrite it.
        const int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        fail("read", path, systemError(error));
    }
    QFile file;
    // DontCloseHandle is needed because the FileDescriptor above already closes the descriptor,
    // and closing it twice must not happen.
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        fail("read", path, file.errorString());
    QByteArray text = file.readAll();
    // readAll can return partial data on failure, so the device's error state decides.
    if (file.error() != QFileDevice::NoError)
        fail("read", path, file.errorString());
    return text;
}

void FilePreferencesStore::write(const QString &key, const QList<QByteArray> &pieces) const
{
    const QString path = filePath(key);
    // The directory is made on every write, since nothing else creates it before the first value.
    createDirectory();
    try {
        writeFileDurably(path, pieces, ExistingFile::replace);
    } catch (const DurableWriteError &error) {
        // A failed directory sync concerns the directory, not the key's file, so the message names
        // m_directory in that case.
        fail(error.step(), std::strcmp(error.step(), "sync the directory") == 0 ? m_directory : path,
             error.reason());
    }
}

void FilePreferencesStore::removeLeftoversOnce() const
{
    if (m_leftoversRemoved)
        return;
    // The flag is set before sweeping, so a sweep that throws is not tried again by later calls.
    m_leftoversRemoved = true;
    removeStaleTemporaryFiles(m_directory, keyFileNamePattern);
}

void FilePreferencesStore::removeFile(const QString &key) const
{
    const QString path = filePath(key);
    std::error_code error;
    // An absent file is no failure: the key is gone either way.
    const bool removed = std::filesystem::remove(QFile::encodeName(path).toStdString(), error);
    if (error)
        fail("remove", path, QString::fromLocal8Bit(error.message()));
    // The directory is synced only when a file was actually deleted.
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
    // Makes the removal itself durable.
    try {
        noonstride::syncDirectory(m_directory);
    } catch (const DurableWriteError &error) {
        fail(error.step(), m_directory, error.reason());
    }
}

} // namespace noonstride
