/*
 * Classifies the bytes one connection has sent so far and, only once the head has ended within the
 * size limit, reads the method and target from the request line to decide whether it is the
 * authorization answer.
 */
#include "services/signin/redirect_request_head.h"

#include <QList>
#include <QUrl>

namespace noonstride {

RedirectRequestHead parseRedirectRequestHead(const QByteArray &received)
{
    RedirectRequestHead head;
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        head.status = received.size() > maxRedirectRequestHeadBytes ? RedirectRequestHead::Status::tooLarge
                                                                    : RedirectRequestHead::Status::incomplete;
        return head;
    }
    // The terminator counts toward the limit: a head ending at index 16381 gives 16385 bytes, over
    // 16384.
    if (end + 4 > maxRedirectRequestHeadBytes) {
        head.status = RedirectRequestHead::Status::tooLarge;
        return head;
    }
    head.status = RedirectRequestHead::Status::complete;
    // Only the request line matters.
    const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
    // Browsers send the redirect in origin form ("/?code=..."); anything else (an absolute URI, "*") is
    // not the redirect.
    const QByteArray rawTarget = requestLine.size() == 3 ? requestLine[1] : QByteArray();
    // "//host/..." is excluded because QUrl would read the part after "//" as an authority, not a
    // path.
    const bool originForm = rawTarget.startsWith('/') && !rawTarget.startsWith("//");
    const QUrl target = originForm ? QUrl::fromEncoded(rawTarget) : QUrl();
    head.query = QUrlQuery(target);
    // "GET /?code=x HTTP/1.1" splits into three parts with path "/" and a code, so it is the
    // answer; "POST" or "/favicon.ico" is not.
    head.isAnswer =
        requestLine.value(0) == "GET" && target.path() == QLatin1String("/") &&
        (head.query.hasQueryItem(QStringLiteral("code")) || head.query.hasQueryItem(QStringLiteral("error")));
    return head;
}

} // namespace noonstride
