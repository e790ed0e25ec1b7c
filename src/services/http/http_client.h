#pragma once

#include "services/http/http_failures.h"
#include "services/http/http_text.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace noonstride {

enum class RedirectPolicy
{
    // A 3xx reply is the answer: its status reaches the caller, nothing is followed.
    none,
    // Followed only to the same host over HTTPS, at most a few times; anything else fails the request.
    sameHostHttps,
};

// What one request may cost. Every request of the program has a deadline and a size cap, so that no
// server can hold a screen forever or fill the memory.
struct HttpLimits
{
    // The whole exchange, from sending to the last byte; a reply that drips still ends here.
    std::chrono::milliseconds deadline{15000};
    // No data at all for this long ends the request earlier; none: only the deadline.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // The body as delivered (after any content decoding); more aborts the request.
    qint64 maxBodyBytes = 4 * 1024 * 1024;
    RedirectPolicy redirects = RedirectPolicy::none;
};

struct HttpResponse
{
    int statusCode = 0;
    QByteArray contentType;
    QByteArray body;

    // The body decoded by its declared charset (see decodeHttpText); fails with HttpTextFailure.
    QString text() const { return decodeHttpText(body, contentType); }
};

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// GET and POST over the program's long-lived network manager, with the limits above, no cookies (the
// shared manager's jar is neither read nor filled) and the body read as it arrives. Any status reaches
// the caller as a response; the failures of the request itself are the Http*Failure types.
class HttpClient
{
public:
    // `network` must outlive the requests; a request still running when it is gone fails.
    explicit HttpClient(QNetworkAccessManager &network);

    // Requests keep running when the client goes away: everything they need is held by the task.
    QCoro::Task<HttpResponse> get(QUrl url, HttpLimits limits, HttpHeaders headers = {}) const;
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray contentType, QByteArray body, HttpLimits limits,
                                   HttpHeaders headers = {}) const;

private:
    QPointer<QNetworkAccessManager> m_network;
};

// The pieces of the limits for code that drives its own replies (the map's tile fetcher): put the
// request's part on the request, watch the reply once it is started, and read the outcome once it has
// finished.

// What a watched reply has delivered, and why it was stopped, if it was.
struct WatchedReply
{
    QByteArray body;
    bool tooLarge = false;
    bool deadlinePassed = false;
    std::optional<QUrl> refusedRedirect;
};

// Idle time-out, redirect policy and no cookies.
void applyHttpLimits(QNetworkRequest &request, const HttpLimits &limits);
// Starts the deadline and reads the body as it arrives, aborting the reply at the cap, at the deadline
// or at a redirect the policy refuses. The state is shared with the reply's handlers.
std::shared_ptr<WatchedReply> watchReply(QNetworkReply *reply, const HttpLimits &limits);
// The response of a finished watched reply (any status), or the failure that ended it.
HttpResponse finishWatchedReply(QNetworkReply &reply, WatchedReply &watched, const HttpLimits &limits);

} // namespace noonstride
