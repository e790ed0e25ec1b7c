#pragma once

#include "services/store/preferences_store.h"

namespace noonstride {

// The desktop preferences store: one file per key, "<directory>/<key>.json", holding the UTF-8 text.
// The application hands in QStandardPaths::AppConfigLocation + "/preferences".
//
// A write goes to a temporary file that is flushed to disk and renamed over the old one, and the
// directory is then synced, so a crash or a full disk leaves either the old or the new value
// (writeFileDurably). The temporary files a killed process left behind ("<key>.json.XXXXXX") are removed
// the first time the store is used, except those another live process is still writing. Keys are
// limited to lower-case letters, digits and "_" so that a key can never name another path.
class FilePreferencesStore : public PreferencesStore
{
public:
    explicit FilePreferencesStore(QString directory);

    const QString &directory() const { return m_directory; }

    QCoro::Task<std::optional<QByteArray>> readText(QString key) override;
    QCoro::Task<> writeText(QString key, QByteArray text) override;
    // Written with vectored writes straight from the pieces, without joining them in memory.
    QCoro::Task<> writeTextPieces(QString key, QList<QByteArray> pieces) override;
    QCoro::Task<> remove(QString key) override;

    // The file that holds `key`; fails with StoreError for a key outside [a-z0-9_]+.
    QString filePath(const QString &key) const;

private:
    std::optional<QByteArray> read(const QString &key) const;
    void write(const QString &key, const QList<QByteArray> &pieces) const;
    void removeFile(const QString &key) const;
    void createDirectory() const;
    void syncDirectory() const;
    void removeLeftoversOnce() const;

    QString m_directory;
    mutable bool m_leftoversRemoved = false;
};

} // namespace noonstride
