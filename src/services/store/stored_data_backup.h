#pragma once

#include "records/precise_date_time.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace noonstride {

// Copies stored values (key, text or none when the key is absent) into a new file
// "noonstride-backup-<UTC time>.json" in `folder`: a JSON object with "createdAt" and "values" (each
// text as a JSON string, or {"base64": ...} when it is not UTF-8; null for an absent key), indented. The
// file is on disk and the folder synced when this returns; an earlier backup is never replaced. Gives the
// file's path, or an empty text when no key holds a value (nothing is written then). Fails with a Failure
// naming the file.
QString writeStoredDataBackup(const QString &folder,
                              const QList<std::pair<QString, std::optional<QByteArray>>> &values,
                              const PreciseDateTime &now);

} // namespace noonstride
