#include "services/http/http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace noonstride {
namespace {

// Redirects followed at most under RedirectPolicy::sameHostHttps.
constexpr int maximumRedirects = 3;

bool isAllowedRedirect(const QUrl &origin, const QUrl &target)
{
    return target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !target.host().isEmpty() && target.host().compare(origin.host(), Qt::CaseInsensitive) == 0;
}

bool isCompressed(const QNetworkReply &reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

// Ends the reply however the request ends: aborted first when it never finished (so that it stops using
// the network), deleted later because it may still be inside one of its own signals.
class ReplyGuard
{
public:
    explicit ReplyGuard(QNetworkReply *reply) : m_reply(reply) {}
    ReplyGuard(const ReplyGuard &) = delete;
    ReplyGuard &operator=(const ReplyGuard &) = delete;
    ~ReplyGuard()
    {
        if (!m_reply)
            return;
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
    }
    QNetworkReply *get() const { return m_reply; }

private:
    QPointer<QNetworkReply> m_reply;
};

QCoro::Task<HttpResponse> exchange(QPointer<QNetworkAccessManager> network, QNetworkRequest request,
                                   std::optional<QByteArray> postBody, HttpLimits limits)
{
    if (!network)
        throw HttpTransportFailure(QStringLiteral("the network is not available"));
    if (!request.url().isValid() || request.url().isRelative())
        throw HttpTransportFailure(
            QStringLiteral("the URL is not usable: %1").arg(request.url().errorString()));
    applyHttpLimits(request, limits);
    const ReplyGuard guard(postBody ? network->post(request, *postBody) : network->get(request));
    const std::shared_ptr<WatchedReply> watched = watchReply(guard.get(), limits);

    co_await guard.get();

    QNetworkReply *reply = guard.get();
    if (!reply)
        throw HttpTransportFailure(QStringLiteral("the request was cancelled"));
    co_return finishWatchedReply(*reply, *watched, limits);
}

} // namespace

HttpClient::HttpClient(QNetworkAccessManager &network) : m_network(&network) {}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpLimits limits, HttpHeaders headers) const
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return exchange(m_network, std::move(request), std::nullopt, limits);
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray contentType, QByteArray body,
                                           HttpLimits limits, HttpHeaders headers) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return exchange(m_network, std::move(request), std::move(body), limits);
}

void applyHttpLimits(QNetworkRequest &request, const HttpLimits &limits)
{
    // Nothing from the shared manager's cookie jar goes out, nothing comes back into it.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (limits.redirects == RedirectPolicy::none) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(maximumRedirects);
    }
    request.setTransferTimeout(limits.idleTimeout ? static_cast<int>(limits.idleTimeout->count()) : 0);
    // Qt's own check for compressed bombs starts where the cap is: beyond it the body is refused anyway.
    request.setDecompressedSafetyCheckThreshold(limits.maxBodyBytes);
}

std::shared_ptr<WatchedReply> watchReply(QNetworkReply *reply, const HttpLimits &limits)
{
    auto watched = std::make_shared<WatchedReply>();
    const qint64 maxBytes = limits.maxBodyBytes;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, watched, maxBytes] {
        if (watched->tooLarge || watched->deadlinePassed)
            return;
        watched->body += reply->readAll();
        if (watched->body.size() > maxBytes) {
            watched->tooLarge = true;
            watched->body = QByteArray();
            // Last statement: aborting finishes the reply, which may end the request's owner.
            reply->abort();
        }
    });

    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, watched] {
        if (reply->isFinished())
            return;
        watched->deadlinePassed = true;
        watched->body = QByteArray();
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(limits.deadline);

    if (limits.redirects == RedirectPolicy::sameHostHttps) {
        const QUrl origin = reply->request().url();
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [reply, watched, origin](const QUrl &target) {
                             if (isAllowedRedirect(origin, target)) {
                                 emit reply->redirectAllowed();
                                 return;
                             }
                             watched->refusedRedirect = target;
                             reply->abort();
                         });
    }
    return watched;
}

HttpResponse finishWatchedReply(QNetworkReply &reply, WatchedReply &watched, const HttpLimits &limits)
{
    if (watched.tooLarge)
        throw HttpTooLargeFailure(limits.maxBodyBytes);
    if (watched.deadlinePassed)
        throw HttpTimeoutFailure(HttpTimeoutFailure::Kind::deadline, limits.deadline);
    if (watched.refusedRedirect)
        throw HttpRedirectRefused(*watched.refusedRedirect);
    if (reply.isOpen())
        watched.body += reply.readAll();
    if (watched.body.size() > limits.maxBodyBytes) {
        watched.body = QByteArray();
        throw HttpTooLargeFailure(limits.maxBodyBytes);
    }

    const QNetworkReply::NetworkError error = reply.error();
    // Qt's own transfer time-out aborts the reply as canceled; nothing else here cancels it unseen.
    if (error == QNetworkReply::TimeoutError ||
        (error == QNetworkReply::OperationCanceledError && limits.idleTimeout))
        throw HttpTimeoutFailure(HttpTimeoutFailure::Kind::idle,
                                 limits.idleTimeout.value_or(limits.deadline));
    if (error == QNetworkReply::OperationCanceledError)
        throw HttpTransportFailure(QStringLiteral("the request was cancelled"));

    // Qt unpacks a compressed body itself and stops one that unpacks to far more than it weighs (a
    // compressed bomb), reporting it as a content error with a reason of its own that is often empty.
    if ((error == QNetworkReply::UnknownContentError || error == QNetworkReply::ProtocolFailure) &&
        isCompressed(reply))
        throw HttpTransportFailure(QStringLiteral("the compressed reply could not be unpacked within %1")
                                       .arg(describeByteCount(limits.maxBodyBytes)));

    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw HttpTransportFailure(error != QNetworkReply::NoError
                                       ? reply.errorString()
                                       : QStringLiteral("no HTTP status received"));
    }
    const int statusCode = status.toInt();
    // Qt reports 4xx and 5xx statuses as errors too; those reach the caller as statuses. A failure of the
    // connection itself (codes below 100), or any failure of a successful reply (a body cut short or not
    // decodable), is the request's failure.
    if (error != QNetworkReply::NoError && (error < 100 || (statusCode >= 200 && statusCode < 300)))
        throw HttpTransportFailure(reply.errorString());

    return HttpResponse{
        .statusCode = statusCode,
        .contentType = reply.rawHeader("Content-Type"),
        .body = std::move(watched.body),
    };
}

} // namespace noonstride
