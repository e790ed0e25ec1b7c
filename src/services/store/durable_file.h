#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

namespace noonstride {

// A step of a durable write failed; `step` says which ("write", "commit", "sync the directory"), and
// `reason` is the system's.
class DurableWriteError : public std::runtime_error
{
public:
    DurableWriteError(const char *step, QString reason);
    const char *step() const { return m_step; }
    const QString &reason() const { return m_reason; }

private:
    const char *m_step;
    QString m_reason;
};

enum class ExistingFile
{
    replace,
    keep, // fail with EEXIST rather than replace a file that is there
};

// Writes the concatenation of `pieces` to `path` so that a crash, a kill or a full disk leaves either the
// old file or the new one, never a mix: the bytes go to a temporary file beside it ("<name>.XXXXXX"),
// which is flushed to disk, renamed (or linked) to `path`, after which the folder is synced. The
// temporary file is locked (flock) for as long as it exists, so that removeStaleTemporaryFiles can tell a
// leftover of a killed writer from one another process is writing right now. An existing file's
// permissions are kept. The folder must exist.
void writeFileDurably(const QString &path, const QList<QByteArray> &pieces, ExistingFile existing);

// Removes the temporary files of writeFileDurably that a killed writer left in `directory` for names
// matching `namePattern` (a regular expression for the final file name, e.g. "[a-z0-9_]+\\.json"):
// only those no live process holds locked. Gives the number removed; failures are ignored, as the next
// start tries again.
int removeStaleTemporaryFiles(const QString &directory, const QString &namePattern);

// Makes renames and removals in `directory` durable; fails with DurableWriteError.
void syncDirectory(const QString &directory);

} // namespace noonstride
