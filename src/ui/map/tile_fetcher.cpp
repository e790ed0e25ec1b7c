/*
 * Fetches tiles by keeping a priority-ordered wanted list, a table of in-flight replies, a set of
 * keys being decoded, per-key retry state and a set of keys given up on. `pump` walks the wanted
 * list in order and starts requests until the source's limit is reached, skipping keys that are
 * already handled, already in memory or still waiting out a retry delay. A finished reply goes
 * through `finished`, which turns transport errors and non-200 statuses into `failed`, or hands
 * the body to a pool thread. The decoded image comes back to this thread in `decoded`, which
 * stores it in the source. Each state change ends by calling `pump`, so a freed slot is refilled
 * at once, and a single-shot timer wakes `pump` for the earliest pending retry.
 */
#include "tile_fetcher.h"

#include "tile_source.h"

#include <QBuffer>
#include <QFuture>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <limits>

namespace noonstride {
namespace {

// A null image for bytes that are no image, or one larger than a tile may be: its size is read from the
// header before anything is allocated for its pixels.
QImage decodeTile(const QByteArray &bytes, int maximumSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Only the header is read here. A format that reports no size gives an invalid QSize, and the
    // tile is rejected before any pixel memory is allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maximumSide || size.height() > maximumSide)
        return {};
    QImage image = reader.read();
    // The bound is checked again on the decoded image itself, so a header that understates its
    // size cannot let a larger image through.
    if (image.isNull() || image.width() > maximumSide || image.height() > maximumSide)
        return {};
    // The format the scene graph uploads without another conversion.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// For example, 404 is permanent, while 429, 408 and any 5xx such as 503 are retried.
bool isPermanentStatus(int status)
{
    // 408 and 429 say "later", not "never".
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// Decoding a PNG takes a few milliseconds: on the UI thread it would stall panning.
QFuture<QImage> decodeInPool(QByteArray bytes, int maximumSide)
{
    // The promise sits in a shared_ptr because the pool's copy of the lambda and this function
    // both hold it. It is started before being queued, so the returned future already counts as
    // running.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes), maximumSide] {
        // This runs on a pool thread. The `.then(this, ...)` continuation in `finished` brings the
        // result back to the fetcher's thread.
        promise->addResult(decodeTile(bytes, maximumSide));
        promise->finish();
    });
    return future;
}

} // namespace

TileFetcher::TileFetcher(QObject *parent) : QObject(parent)
{
    // Every `notBeforeMs` is measured in milliseconds on this clock.
    m_clock.start();
    // It is single-shot because `pump` re-arms it for the next pending retry each time it runs.
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &TileFetcher::pump);
}

TileFetcher::~TileFetcher()
{
    // Each reply is disconnected before it is aborted, so no `finished` handler can run against a
    // destroyed fetcher.
    abortAll();
}

void TileFetcher::setSource(TileSource *source)
{
    if (source == m_source)
        return;
    // Everything tied to the old source is dropped. A decode still running for it is discarded by
    // the source check in `finished`'s continuation. `m_wanted` is kept, so `pump` asks the new
    // source for the same tiles.
    abortAll();
    m_decoding.clear();
    m_retries.clear();
    m_givenUp.clear();
    m_source = source;
    pump();
}

void TileFetcher::setWanted(const QList<TileKey> &keys)
{
    m_wanted = keys;
    m_wantedSet = QSet<TileKey>(keys.begin(), keys.end());

    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        if (m_wantedSet.contains(it.key())) {
            ++it;
            continue;
        }
        QNetworkReply *reply = it.value();
        // Disconnecting before the abort keeps `finished` from running, so the abort is not
        // counted as a failure.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        it = m_inFlight.erase(it);
    }
    // A tile that left the view starts afresh when it comes back.
    m_retries.removeIf([this](const auto &entry) { return !m_wantedSet.contains(entry.key()); });
    m_givenUp.removeIf([this](const TileKey &key) { return !m_wantedSet.contains(key); });
    pump();
}

void TileFetcher::pump()
{
    // Without a source or a network nothing starts, and the retry timer is not armed either.
    QNetworkAccessManager *network = m_source ? m_source->network() : nullptr;
    if (!network)
        return;
    // A limit of zero or less in the options still allows one request.
    const int limit = std::max(m_source->options().maximumRequestsInFlight, 1);
    const qint64 now = m_clock.elapsed();
    qint64 nextRetry = std::numeric_limits<qint64>::max();
    // The order of `m_wanted` is the priority order: the layout passes the keys nearest the
    // viewport centre first.
    for (const TileKey &key : std::as_const(m_wanted)) {
        // The loop stops here rather than skipping. Keys after this point are not examined, but
        // every request that finishes calls `pump` again.
        if (m_inFlight.size() >= limit)
            break;
        if (m_inFlight.contains(key) || m_decoding.contains(key) || m_givenUp.contains(key) ||
            m_source->hasImage(key))
            continue;
        const auto retry = m_retries.constFind(key);
        // A key still in its wait is skipped, and the earliest wake-up time is kept. For example,
        // keys due at 5200 and 4800 with now at 4000 arm the timer for 800 ms.
        if (retry != m_retries.cend() && retry->notBeforeMs > now) {
            nextRetry = std::min(nextRetry, retry->notBeforeMs);
            continue;
        }
        start(key, *network);
    }
    if (nextRetry != std::numeric_limits<qint64>::max())
        m_retryTimer.start(static_cast<int>(std::max<qint64>(nextRetry - now, 0)));
}

void TileFetcher::start(TileKey key, QNetworkAccessManager &network)
{
    // An earlier failure on record marks this request as a retry for `tileRequest`.
    const bool retry = m_retries.contains(key);
    QNetworkReply *reply = network.get(m_source->tileRequest(key, retry));
    m_inFlight.insert(key, reply);
    // The shared_ptr is captured by the lambda below, which keeps the watch state alive until the
    // reply finishes.
    const std::shared_ptr<WatchedReply> watched = watchReply(reply, m_source->requestLimits());
    connect(reply, &QNetworkReply::finished, this,
            [this, key, reply, watched] { finished(key, reply, *watched); });
}

void TileFetcher::finished(TileKey key, QNetworkReply *reply, WatchedReply &watched)
{
    // Deletion is scheduled first so that every return path below releases the reply.
    reply->deleteLater();
    // Only the reply still recorded for this key is handled. A stale reply is only deleted.
    if (m_inFlight.value(key) != reply)
        return;
    m_inFlight.remove(key);

    HttpResponse response;
    try {
        // An oversized body or a refused redirect counts as permanent. Any other HTTP failure is
        // retried.
        response = finishWatchedReply(*reply, watched, m_source->requestLimits());
    } catch (const HttpTooLargeFailure &) {
        failed(key, true);
        pump();
        return;
    } catch (const HttpRedirectRefused &) {
        failed(key, true);
        pump();
        return;
    } catch (const HttpFailure &) {
        failed(key, false);
        pump();
        return;
    }
    // Any status other than 200 fails the tile. Whether the failure is permanent follows
    // `isPermanentStatus`, so 404 gives up and 503 retries.
    if (response.statusCode != 200) {
        failed(key, isPermanentStatus(response.statusCode));
        pump();
        return;
    }
    // Marking the key as decoding keeps `pump` from requesting it again while its image is being
    // built.
    m_decoding.insert(key);
    // The source is captured as it was when the reply finished. The continuation runs on this
    // object's thread.
    decodeInPool(std::move(response.body), m_source->options().maximumTileSide)
        .then(this, [this, key, source = m_source](const QImage &image) {
            // A result for a source that has since been replaced is dropped.
            if (source == m_source)
                decoded(key, image);
        });
    // The request slot is free even though the decode is still pending, so another request can
    // start now.
    pump();
}

void TileFetcher::decoded(TileKey key, const QImage &image)
{
    m_decoding.remove(key);
    if (image.isNull()) {
        // A body that is no image: the server may answer properly next time.
        failed(key, false);
    } else {
        // A success clears the failure count, so a later failure of this key starts again from the
        // first delay.
        m_retries.remove(key);
        if (m_source)
            m_source->insertImage(key, image);
    }
    pump();
}

void TileFetcher::failed(TileKey key, bool permanent)
{
    // `operator[]` creates a zeroed state on the first failure.
    RetryState &state = m_retries[key];
    ++state.failures;
    // With `maximumRetries` at 3, the fourth failure gives up. The key then stays in `m_givenUp`
    // until `setWanted` no longer lists it.
    if (!m_source || permanent || state.failures > m_source->options().maximumRetries) {
        m_retries.remove(key);
        m_givenUp.insert(key);
        emit tileFailed(key);
        return;
    }
    // The next attempt is not made before now plus the doubling delay.
    state.notBeforeMs =
        m_clock.elapsed() + retryDelay(m_source->options().firstRetryDelay, state.failures).count();
}

std::chrono::milliseconds TileFetcher::retryDelay(std::chrono::milliseconds first, int failures)
{
    // With a first delay of 500 ms: failures 1 gives 500 ms, 2 gives 1000 ms and 3 gives 2000 ms.
    // The exponent is clamped to 0..16, so zero or negative failures give the first delay and the
    // shift cannot overflow.
    return first * (1LL << std::clamp(failures - 1, 0, 16));
}

void TileFetcher::abortAll()
{
    // Only replies are dropped here; decode and retry state are left as they are.
    for (QNetworkReply *reply : std::as_const(m_inFlight)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_inFlight.clear();
}

} // namespace noonstride
