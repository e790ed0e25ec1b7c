/*
 * Writes a one-off JSON backup of stored values to a new file in a folder. The content is built
 * first. Then the folder is created, and synced into its parent when new. Stale temporary backup
 * files are swept, and a name is chosen from the time stamp, adding -2, -3 and so on until
 * writeFileDurably in keep mode commits a file under a free name.
 */
#include "services/store/stored_data_backup.h"

#include "records/errors.h"
#include "records/json.h"
#include "services/store/durable_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace noonstride {
namespace {

QByteArray backupContent(const QList<std::pair<QString, std::optional<QByteArray>>> &values,
                         const PreciseDateTime &now)
{
    Json stored = Json::object();
    for (const auto &[key, text] : values) {
        if (!text) {
            // An absent key is recorded as null, so it is told apart from an empty text.
            stored[key.toStdString()] = nullptr;
            continue;
        }
        Json value = std::string(text->constData(), std::size_t(text->size()));
        // The trial dump throws for text that is not UTF-8, which then switches the value to the
        // base64 form.
        try {
            (void)value.dump();
        } catch (const Json::exception &) {
            // Not UTF-8, so it has no JSON text form: kept byte for byte instead.
            value = Json{{"base64", text->toBase64().toStdString()}};
        }
        stored[key.toStdString()] = std::move(value);
    }
    const Json backup = {{"createdAt", now.toIso8601().toStdString()}, {"values", std::move(stored)}};
    // Indented by two spaces and ended with a newline.
    return QByteArray::fromStdString(backup.dump(2) + '\n');
}

// Creates the folder; a folder that did not exist is made durable in its parent too.
void createFolder(const QString &folder)
{
    // Checked before mkpath, so the parent is synced only for a folder this call created.
    const bool existed = QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder))
        throw Failure(QStringLiteral("Could not create the data folder %1 for the backup.").arg(folder));
    if (!existed) {
        try {
            // Syncing the parent makes the new folder's own entry durable.
            syncDirectory(QFileInfo(folder).absolutePath());
        } catch (const DurableWriteError &error) {
            throw Failure(QStringLiteral("Could not create the data folder %1 for the backup: %2")
                              .arg(folder, error.reason()));
        }
    }
}

} // namespace

QString writeStoredDataBackup(const QString &folder,
                              const QList<std::pair<QString, std::optional<QByteArray>>> &values,
                              const PreciseDateTime &now)
{
    const bool anythingStored =
        std::any_of(values.begin(), values.end(), [](const auto &entry) { return entry.second.has_value(); });
    // With no value to copy, no folder is created and no file written.
    if (!anythingStored)
        return {};

    const QByteArray content = backupContent(values, now);
    createFolder(folder);
    // Leftovers of a reset killed while writing its backup.
    removeStaleTemporaryFiles(folder, QStringLiteral("noonstride-backup-[0-9TZ.-]+\\.json"));

    const QDir dir(folder);
    // The stamp is the date followed by zero-padded fields. Hour 9, minute 5, second 3 and
    // microsecond 42 give "T090503.000042Z" after the date.
    const QString stamp = QStringLiteral("%1T%2%3%4.%5Z")
                              .arg(now.date().toString(QStringLiteral("yyyyMMdd")))
                              .arg(now.hour(), 2, 10, QLatin1Char('0'))
                              .arg(now.minute(), 2, 10, QLatin1Char('0'))
                              .arg(now.second(), 2, 10, QLatin1Char('0'))
                              .arg(now.microsecond(), 6, 10, QLatin1Char('0'));
    for (int n = 1;; ++n) {
        const QString path =
            dir.filePath(n == 1 ? QStringLiteral("noonstride-backup-%1.json").arg(stamp)
                                : QStringLiteral("noonstride-backup-%1-%2.json").arg(stamp).arg(n));
        // An existing name is skipped without any write being tried.
        if (QFileInfo::exists(path))
            continue;
        try {
            // Never replaces an earlier backup, even one made at this instant by another process.
            writeFileDurably(path, {content}, ExistingFile::keep);
            return path;
        } catch (const DurableWriteError &error) {
            // A failed commit with the path now present means another writer took that name, so
            // the next number is tried.
            if (std::strcmp(error.step(), "commit") == 0 && QFileInfo::exists(path))
                continue;
            throw Failure(QStringLiteral("Could not write the backup file %1: %2").arg(path, error.reason()));
        }
    }
}

} // namespace noonstride
