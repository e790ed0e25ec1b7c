#pragma once

#include <QNetworkDiskCache>
#include <chrono>

namespace noonstride {

// The tile server's expiry (Cache-Control max-age or Expires) is kept as the server gives it; a tile that
// comes without one is kept fresh for seven days, as the OpenStreetMap tile policy asks.
class TileDiskCache : public QNetworkDiskCache
{
    Q_OBJECT

public:
    static constexpr std::chrono::hours defaultFreshness{24 * 7};

    explicit TileDiskCache(const QString &directory, QObject *parent = nullptr);

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    void updateMetaData(const QNetworkCacheMetaData &metaData) override;

    // The expiry a tile's cache entry gets: the server's own, or `defaultFreshness` from now.
    static QNetworkCacheMetaData withDefaultExpiry(QNetworkCacheMetaData metaData);
};

} // namespace noonstride
