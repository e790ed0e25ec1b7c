#pragma once

#include <QByteArray>
#include <QUrlQuery>

namespace noonstride {

// What the listener makes of the bytes one connection has sent so far.
struct RedirectRequestHead
{
    enum class Status
    {
        incomplete, // the head has not ended yet
        tooLarge,   // more than maxRedirectRequestHeadBytes without an end: not a browser's redirect
        complete,
    };
    Status status = Status::incomplete;
    // A GET of "/" whose query carries a "code" or an "error": the answer of the authorization.
    bool isAnswer = false;
    QUrlQuery query;
};

// A redirect request line with its query stays far below this; anything larger is not ours.
inline constexpr qsizetype maxRedirectRequestHeadBytes = 16 * 1024;

// Reads the request line of an HTTP request head; pure, for any bytes.
RedirectRequestHead parseRedirectRequestHead(const QByteArray &received);

} // namespace noonstride
