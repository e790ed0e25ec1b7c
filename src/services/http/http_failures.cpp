/*
 * Builds the messages of the HTTP failure types from the limit or target each one carries. The two
 * formatters render byte counts and durations, so every message states its limit in the same
 * readable form.
 */
#include "services/http/http_failures.h"

namespace noonstride {

QString describeByteCount(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    // Only positive whole mebibytes use MiB: 4194304 gives "4 MiB", 4194305 gives "4194305 bytes"
    // and 0 gives "0 bytes".
    if (bytes > 0 && bytes % mebibyte == 0)
        return QStringLiteral("%1 MiB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString describeDuration(std::chrono::milliseconds duration)
{
    // QString::number drops trailing zeros: 15000 ms gives "15 s" and 300 ms gives "0.3 s".
    return QStringLiteral("%1 s").arg(QString::number(static_cast<double>(duration.count()) / 1000.0));
}

HttpTimeoutFailure::HttpTimeoutFailure(Kind kind, std::chrono::milliseconds limit)
    : HttpFailure(kind == Kind::idle
                      ? QStringLiteral("no data for %1").arg(describeDuration(limit))
                      : QStringLiteral("no complete reply within %1").arg(describeDuration(limit))),
      m_kind(kind)
{
}

HttpTooLargeFailure::HttpTooLargeFailure(qint64 maxBytes)
    : HttpFailure(QStringLiteral("the reply is larger than %1; the request was aborted")
                      .arg(describeByteCount(maxBytes))),
      m_maxBytes(maxBytes)
{
}

// User info, query and fragment are removed from the shown URL, so credentials or parameters in
// the redirect target stay out of the message.
HttpRedirectRefused::HttpRedirectRefused(const QUrl &target)
    : HttpFailure(
          QStringLiteral("a redirect to %1 was refused")
              .arg(target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)))
{
}

HttpTextFailure::HttpTextFailure(QByteArray charset)
    : HttpFailure(QStringLiteral("not valid %1 text").arg(QString::fromLatin1(charset))),
      m_charset(std::move(charset))
{
}

} // namespace noonstride
