#pragma once

#include "records/errors.h"

#include <QByteArray>
#include <QUrl>
#include <chrono>

namespace noonstride {

// Base of the failures of the HTTP layer. The message is a short description without a prefix; the
// services put their own words in front ("Yahoo API request timed out: ...").
class HttpFailure : public Failure
{
public:
    using Failure::Failure;
};

// The request got no usable reply: no connection, name resolution, TLS, a connection closed before the
// reply was complete, an unusable URL. The message is the network's own description.
class HttpTransportFailure : public HttpFailure
{
public:
    using HttpFailure::HttpFailure;
};

// The reply did not arrive in time: nothing for the idle time-out, or not complete by the deadline.
class HttpTimeoutFailure : public HttpFailure
{
public:
    enum class Kind
    {
        idle,
        deadline
    };
    HttpTimeoutFailure(Kind kind, std::chrono::milliseconds limit);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The reply body grew beyond the cap; the request was aborted and the bytes dropped.
class HttpTooLargeFailure : public HttpFailure
{
public:
    explicit HttpTooLargeFailure(qint64 maxBytes);
    qint64 maxBytes() const { return m_maxBytes; }

private:
    qint64 m_maxBytes;
};

// The server redirected somewhere the request's redirect policy does not allow.
class HttpRedirectRefused : public HttpFailure
{
public:
    explicit HttpRedirectRefused(const QUrl &target);
};

// The body's bytes are not valid in the charset that decides how it is read.
class HttpTextFailure : public HttpFailure
{
public:
    explicit HttpTextFailure(QByteArray charset);
    const QByteArray &charset() const { return m_charset; }

private:
    QByteArray m_charset;
};

// "4 MiB" for whole mebibytes, otherwise "65537 bytes".
QString describeByteCount(qint64 bytes);
// "15 s", "0.3 s".
QString describeDuration(std::chrono::milliseconds duration);

} // namespace noonstride
