/*
 * A disk cache capped at 256 MiB. It gives each response it stores or revalidates an expiry
 * defaultFreshness from now when the server sent none, so every entry has a date that decides when
 * it is stale.
 */
#include "tile_disk_cache.h"

#include <QDateTime>

namespace noonstride {
namespace {

constexpr qint64 maximumCacheBytes = 256LL * 1024 * 1024;

bool hasServerExpiry(const QNetworkCacheMetaData &metaData)
{
    if (metaData.expirationDate().isValid())
        return true;
    // Cache-Control counts only if its value contains "max-age"; the value is searched for that
    // text, not parsed.
    for (const auto &[name, value] : metaData.rawHeaders()) {
        if (name.compare("Cache-Control", Qt::CaseInsensitive) == 0 && value.contains("max-age"))
            return true;
    }
    return false;
}

} // namespace

TileDiskCache::TileDiskCache(const QString &directory, QObject *parent) : QNetworkDiskCache(parent)
{
    setCacheDirectory(directory);
    setMaximumCacheSize(maximumCacheBytes);
}

QNetworkCacheMetaData TileDiskCache::withDefaultExpiry(QNetworkCacheMetaData metaData)
{
    if (!hasServerExpiry(metaData)) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(defaultFreshness).count();
        // The expiry counts from the moment of storing, in UTC.
        metaData.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(seconds));
    }
    return metaData;
}

QIODevice *TileDiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    // prepare is called for a new response before its body is written, so the stored metadata
    // already carries the expiry.
    return QNetworkDiskCache::prepare(withDefaultExpiry(metaData));
}

void TileDiskCache::updateMetaData(const QNetworkCacheMetaData &metaData)
{
    // A revalidation (304) without an expiry of its own starts another seven days.
    QNetworkDiskCache::updateMetaData(withDefaultExpiry(metaData));
}

} // namespace noonstride
