#pragma once

#include "services/http/http_client.h"
#include "web_mercator.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

namespace noonstride {

class TileSource;

// Fetches the tiles one map needs: only those it is told are wanted, nearest first, a few at a time.
// Requests for tiles that are no longer wanted are aborted; failed ones are retried after a doubling
// wait, a few times. Every request has the source's deadline and size cap and follows redirects only to
// the same host over HTTPS (a tile too large or redirected elsewhere is given up on). Decoding runs on a
// worker thread, only for images of tile size, and the result comes back to this thread, where it goes
// into the source's shared memory cache.
class TileFetcher : public QObject
{
    Q_OBJECT

public:
    explicit TileFetcher(QObject *parent = nullptr);
    ~TileFetcher() override;

    void setSource(TileSource *source);
    // The tiles in view that are not in memory yet, the most important first.
    void setWanted(const QList<TileKey> &keys);

    QList<TileKey> inFlight() const { return m_inFlight.keys(); }
    // Retries exhausted, or refused for good (a 4xx status): not asked for again until it has left the
    // wanted set.
    bool hasGivenUp(TileKey key) const { return m_givenUp.contains(key); }
    bool isIdle() const { return m_inFlight.isEmpty() && m_decoding.isEmpty(); }

    // The wait before the attempt that follows the `failures`-th failure: first, 2 x first, 4 x first...
    static std::chrono::milliseconds retryDelay(std::chrono::milliseconds first, int failures);

signals:
    void tileFailed(noonstride::TileKey key);

private:
    struct RetryState
    {
        int failures = 0;
        qint64 notBeforeMs = 0;
    };

    void pump();
    void start(TileKey key, QNetworkAccessManager &network);
    void finished(TileKey key, QNetworkReply *reply, WatchedReply &watched);
    void decoded(TileKey key, const QImage &image);
    void failed(TileKey key, bool permanent);
    void abortAll();

    // Not owned; the map clears it before the source goes away.
    TileSource *m_source = nullptr;
    QList<TileKey> m_wanted;
    QSet<TileKey> m_wantedSet;
    QHash<TileKey, QNetworkReply *> m_inFlight;
    QSet<TileKey> m_decoding;
    QHash<TileKey, RetryState> m_retries;
    QSet<TileKey> m_givenUp;
    QElapsedTimer m_clock;
    QTimer m_retryTimer;
};

} // namespace noonstride
