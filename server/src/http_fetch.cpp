/*
 * Runs one GET with cpp-httplib on a fresh connection that is not kept alive, streams the body
 * into a string under the byte cap, and maps the library's outcome onto FetchResult's failure
 * kinds.
 */
#include "http_fetch.h"

#include <httplib.h>

namespace noonstride::server {

FetchResult httpGet(const Url &url, const FetchLimits &limits)
{
    httplib::Client client(url.origin());
    client.set_connection_timeout(limits.connectTimeout);
    client.set_read_timeout(limits.readTimeout);
    client.set_write_timeout(limits.readTimeout);
    client.set_follow_location(false);
    client.set_keep_alive(false);
    client.enable_server_certificate_verification(true);

    FetchResult result;
    std::string body;
    bool tooLarge = false;
    const httplib::Result response = client.Get(
        url.target, httplib::Headers{{"Accept", "application/json"}},
        [](const httplib::Response &) { return true; },
        [&](const char *data, std::size_t length) {
            // Checked before appending, so the kept body never exceeds the cap; returning false
            // cancels the transfer.
            if (body.size() + length > limits.maxBodyBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
    // Tested before the response, because a cancelled transfer also comes back as a failed result
    // and would otherwise read as unreachable.
    if (tooLarge) {
        result.failure = FetchResult::Failure::tooLarge;
        return result;
    }
    if (!response) {
        const httplib::Error error = response.error();
        // Only a read error counts as a timeout; every other library error is reported as
        // unreachable.
        result.failure = error == httplib::Error::Read ? FetchResult::Failure::timedOut
                                                       : FetchResult::Failure::unreachable;
        return result;
    }
    result.status = response->status;
    result.contentType = response->get_header_value("Content-Type");
    result.cacheControl = response->get_header_value("Cache-Control");
    result.body = std::move(body);
    return result;
}

} // namespace noonstride::server
