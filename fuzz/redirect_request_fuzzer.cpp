// The sign-in redirect listener's reading of a request head, on arbitrary bytes (another local program
// may send anything). It never fails; a complete head ends within the size limit, an answer is a GET of
// "/" with a code or an error, and bytes beyond the limit without an end are refused.

#include "services/signin/redirect_request_head.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace noonstride;

namespace {

[[noreturn]] void finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));
    const RedirectRequestHead head = parseRedirectRequestHead(received);
    const qsizetype end = received.indexOf("\r\n\r\n");
    using Status = RedirectRequestHead::Status;
    switch (head.status) {
    case Status::complete:
        if (end < 0 || end + 4 > maxRedirectRequestHeadBytes)
            finding("complete without an end within the limit");
        break;
    case Status::incomplete:
        if (end >= 0 || received.size() > maxRedirectRequestHeadBytes)
            finding("waiting for more although the head has ended or is too long");
        break;
    case Status::tooLarge:
        if (end >= 0 && end + 4 <= maxRedirectRequestHeadBytes)
            finding("refused although the head ended within the limit");
        break;
    }
    if (head.isAnswer) {
        if (head.status != Status::complete || !received.startsWith("GET /") || received.startsWith("GET //"))
            finding("an answer that is not a complete GET");
        if (!head.query.hasQueryItem(QStringLiteral("code")) &&
            !head.query.hasQueryItem(QStringLiteral("error")))
            finding("an answer without a code or an error");
    }
    return 0;
}
