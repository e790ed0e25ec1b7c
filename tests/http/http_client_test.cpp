/*
 * Tests HttpClient against a local misbehaving server and against responses built in memory. Each
 * request is a QCoro task: endOf runs it inside a nested QEventLoop, and capture turns its result
 * or its exception into an Ended record whose failure kind is a short string, so table-driven
 * cases can compare a single field. The fixture's HttpClient works through the fixture's
 * QNetworkAccessManager, and liveReplies counts the replies still parented to that manager after
 * each case. The cases cover size and time limits, status codes, redirect policies, charset
 * decoding, POST bodies and cookies, and requests that cannot be sent at all.
 */
#include "hostile_http_server.h"
#include "services/http/http_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace noonstride;
using namespace noonstride::test;
using namespace std::chrono_literals;

namespace {

// How a request ended: its response, or its failure as the failure's type name and message.
struct Ended
{
    // Set only when the request succeeds; in that case failureType stays empty and message stays
    // null.
    std::optional<HttpResponse> response;
    std::string failureType;
    QString message;
};

// Catch clauses are tried in order, so std::exception, placed last, only receives what none of the
// named failure types matched. An exception of any other kind escapes the task.
QCoro::Task<> capture(QCoro::Task<HttpResponse> task, Ended &ended, bool &done, QEventLoop &loop)
{
    try {
        ended.response = co_await std::move(task);
    } catch (const HttpTooLargeFailure &failure) {
        ended = {std::nullopt, "too large", failure.message()};
    } catch (const HttpTimeoutFailure &failure) {
        // The timeout kind gives two expected names: idle for the no-data limit, deadline for the
        // whole-request limit.
        ended = {std::nullopt, failure.kind() == HttpTimeoutFailure::Kind::idle ? "idle" : "deadline",
                 failure.message()};
    } catch (const HttpRedirectRefused &failure) {
        ended = {std::nullopt, "redirect refused", failure.message()};
    } catch (const HttpTransportFailure &failure) {
        ended = {std::nullopt, "transport", failure.message()};
    } catch (const std::exception &other) {
        ended = {std::nullopt, "other", QString::fromUtf8(other.what())};
    }
    // done is set before quitting so that endOf can tell whether the loop ended because the task
    // finished or because its timer fired.
    done = true;
    loop.quit();
}

// Runs the request to its end; a request still running after a minute fails the test.
Ended endOf(QCoro::Task<HttpResponse> task)
{
    QEventLoop loop;
    Ended ended;
    bool done = false;
    // The task can already be finished when capture returns, for example when the URL is refused
    // before any I/O. done is then true and the loop is never entered.
    QCoro::Task<> watcher = capture(std::move(task), ended, done, loop);
    if (!done) {
        // The timer is parented to the loop, so it cannot fire once the loop is gone. 60000 ms is
        // the one-minute limit.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Still not done after the loop returned: the timer ended it.
    if (!done) {
        ADD_FAILURE() << "the request did not end";
        ended.failureType = "never ended";
    }
    return ended;
}

class HttpClientTest : public ::testing::Test
{
protected:
    // Deferred deletes are flushed first, so replies released with deleteLater are destroyed
    // before the manager's children are counted. Otherwise a reply that was already let go would
    // still be counted as live.
    qsizetype liveReplies()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return network.findChildren<QNetworkReply *>().size();
    }

    QNetworkAccessManager network;
    // Declared after network, so it is built after the manager it works through and destroyed
    // before it.
    HttpClient client{network};
};

const std::string okBody = R"({"ok":true})";

struct HostileCase
{
    const char *name;
    HostileBehaviour behaviour;
    HttpLimits limits;
    // An empty message means the message is not compared; only its presence is checked for
    // failures.
    const char *failureType; // empty: a response
    QString message;
};

// Each misbehaviour ends within its limit with its own failure, and the reply is gone afterwards.
TEST_F(HttpClientTest, EveryMisbehaviourEndsWithinItsLimit)
{
    // A deadline of 0.4 s and a body limit of 64 × 1024 = 65536 bytes; the expected messages quote
    // exactly these numbers.
    const HttpLimits tight{.deadline = 400ms, .maxBodyBytes = 64 * 1024};
    // The dripping case sends 200 spaces plus the 11-byte body, 211 bytes at 20 ms each, about 4.2
    // s, so the 0.4 s deadline ends it. The announced body is 65537 bytes, one byte over the
    // limit.
    const HostileCase cases[] = {
        {"a reply that drips one byte at a time", dripping(std::string(200, ' ') + okBody, 20ms), tight,
         "deadline", QStringLiteral("no complete reply within 0.4 s")},
        {"a server that never answers", silent(), tight, "deadline",
         QStringLiteral("no complete reply within 0.4 s")},
        {"a server that never answers, with an idle time-out", silent(),
         HttpLimits{.deadline = 5s, .idleTimeout = 200ms}, "idle", QStringLiteral("no data for 0.2 s")},
        {"a body without end", endless("[1,2,3]"), tight, "too large",
         QStringLiteral("the reply is larger than 65536 bytes; the request was aborted")},
        {"a large body announced with its length",
         answering(httpResponse(200, {"Content-Type: application/json"}, std::string(65537, ' '))), tight,
         "too large", QStringLiteral("the reply is larger than 65536 bytes; the request was aborted")},
        {"a compressed bomb (64 MiB of zeros in a few kilobytes)",
         answering(httpResponse(200, {"Content-Type: application/json", "Content-Encoding: gzip"},
                                gzipOfZeros(64 * 1024 * 1024))),
         HttpLimits{.deadline = 5s, .maxBodyBytes = 1024 * 1024}, "transport",
         QStringLiteral("the compressed reply could not be unpacked within 1 MiB")},
        {"a length longer than the body, then silence",
         answeringThenSilent(okHead("application/json", 1000) + okBody), tight, "deadline",
         QStringLiteral("no complete reply within 0.4 s")},
        {"a length longer than the body, then the connection closes",
         answering(okHead("application/json", 1000) + okBody), tight, "transport", QString()},
        {"a head that never ends",
         answeringThenSilent("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"), tight, "deadline",
         QStringLiteral("no complete reply within 0.4 s")},
        {"no HTTP at all", answering("SSH-2.0-OpenSSH_9.2\r\n"), tight, "transport", QString()},
        {"a well-behaved reply", answering(httpResponse(200, {"Content-Type: application/json"}, okBody)),
         tight, "", QString()},
    };
    // Each case gets its own server, which is destroyed at the end of the iteration.
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server(c.behaviour);
        const Ended ended = endOf(client.get(server.url(), c.limits));
        EXPECT_EQ(ended.failureType, c.failureType) << ended.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(ended.message, c.message);
        }
        // Tests for an empty failureType, which marks a case expected to produce a response.
        if (*c.failureType == '\0') {
            ASSERT_TRUE(ended.response);
            EXPECT_EQ(ended.response->statusCode, 200);
            EXPECT_EQ(ended.response->body.toStdString(), okBody);
        } else {
            EXPECT_FALSE(ended.message.isEmpty());
        }
        // Every reply must be gone after the case, whether it ended in a response or a failure.
        EXPECT_EQ(liveReplies(), 0);
    }
}

TEST_F(HttpClientTest, AStatusIsAResponseNotAFailure)
{
    // Success codes other than 200 and error codes alike must come back as responses carrying
    // their status.
    for (const int status : {201, 204, 400, 401, 403, 404, 429, 500, 503}) {
        SCOPED_TRACE(status);
        HostileHttpServer server(answering(httpResponse(status, {"Content-Type: text/plain"}, "nope")));
        const Ended ended = endOf(client.get(server.url(), {}));
        ASSERT_TRUE(ended.response) << ended.failureType << ": " << ended.message.toStdString();
        EXPECT_EQ(ended.response->statusCode, status);
    }
}

// The redirect policies: none gives the 3xx itself; sameHostHttps follows only to HTTPS on the same
// host. The other server must never be asked.
TEST_F(HttpClientTest, RedirectsFollowThePolicy)
{
    // The server every redirect points at; its requestHeads must stay empty across all cases.
    HostileHttpServer elsewhere(answering(httpResponse(200, {"Content-Type: application/json"}, okBody)));
    const std::string otherHost = "http://localhost:" + std::to_string(elsewhere.port()) + "/";
    const std::string sameHostPlainHttp = "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/";
    const std::string otherHostHttps = "https://localhost:" + std::to_string(elsewhere.port()) + "/";
    const struct
    {
        const char *name;
        std::string location;
        RedirectPolicy policy;
        const char *failureType;
        QString message;
    } cases[] = {
        {"no redirect is followed: the 302 is the answer", otherHost, RedirectPolicy::none, "", QString()},
        {"same host over plain HTTP is refused", sameHostPlainHttp, RedirectPolicy::sameHostHttps,
         "redirect refused",
         QStringLiteral("a redirect to ") + QString::fromStdString(sameHostPlainHttp) +
             QStringLiteral(" was refused")},
        {"another host is refused", otherHost, RedirectPolicy::sameHostHttps, "redirect refused", QString()},
        {"another host over HTTPS is refused", otherHostHttps, RedirectPolicy::sameHostHttps,
         "redirect refused", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer redirecting(
            answering(httpResponse(302, {"Location: " + c.location, "Content-Type: text/plain"}, "moved")));
        const Ended ended = endOf(client.get(redirecting.url(), HttpLimits{.redirects = c.policy}));
        EXPECT_EQ(ended.failureType, c.failureType) << ended.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(ended.message, c.message);
        }
        if (*c.failureType == '\0') {
            ASSERT_TRUE(ended.response);
            // With RedirectPolicy::none, the 302 itself is the response.
            EXPECT_EQ(ended.response->statusCode, 302);
        }
        EXPECT_EQ(liveReplies(), 0);
    }
    EXPECT_TRUE(elsewhere.requestHeads().empty());
}

TEST_F(HttpClientTest, TextIsDecodedByTheDeclaredCharset)
{
    const struct
    {
        const char *name;
        std::string contentType;
        std::string body;
        // A nullopt text means text() must throw HttpTextFailure carrying the message in failure.
        std::optional<QString> text; // none: not valid text
        QString failure;
    } cases[] = {
        {"UTF-8 declared",
         "application/json; charset=utf-8",
         "\"\xe3\x81\x82\"",
         QStringLiteral("\"あ\""),
         {}},
        {"JSON without a charset is UTF-8",
         "application/json",
         "\"\xe3\x81\x82\"",
         QStringLiteral("\"あ\""),
         {}},
        {"Shift_JIS declared",
         "application/json; charset=Shift_JIS",
         "\"\x82\xa0\"",
         QStringLiteral("\"あ\""),
         {}},
        {"text without a charset is Latin-1", "text/plain", "caf\xe9", QStringLiteral("café"), {}},
        {"an empty charset counts as none",
         "application/json; charset=",
         "\"\xe3\x81\x82\"",
         QStringLiteral("\"あ\""),
         {}},
        {"invalid UTF-8", "application/json", "\"\xff\"", std::nullopt,
         QStringLiteral("not valid UTF-8 text")},
        {"cut-off UTF-8", "application/json; charset=UTF-8", "\"\xe3\x81", std::nullopt,
         QStringLiteral("not valid UTF-8 text")},
        {"invalid Shift_JIS", "application/json; charset=Shift_JIS", "\x81\x20", std::nullopt,
         QStringLiteral("not valid Shift_JIS text")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Built directly, without any network, to test decoding alone.
        const HttpResponse response{.statusCode = 200,
                                    .contentType = QByteArray::fromStdString(c.contentType),
                                    .body = QByteArray::fromStdString(c.body)};
        if (c.text) {
            EXPECT_EQ(response.text(), *c.text);
            continue;
        }
        // If text() returns, ADD_FAILURE records it. An exception of another type escapes and
        // fails the test.
        try {
            (void)response.text();
            ADD_FAILURE() << "decoded";
        } catch (const HttpTextFailure &failure) {
            EXPECT_EQ(failure.message(), c.failure);
        }
    }
}

TEST_F(HttpClientTest, PostSendsItsBodyAndNoCookiesGoEitherWay)
{
    // The reply sets a cookie, which must neither be stored nor sent back.
    HostileHttpServer server(
        answering(httpResponse(200, {"Content-Type: application/json", "Set-Cookie: s=1; Path=/"}, okBody)));
    const Ended first =
        endOf(client.post(server.url(QStringLiteral("/token")), "application/x-www-form-urlencoded",
                          "a=1&b=2", {}, {{"Accept", "application/json"}}));
    ASSERT_TRUE(first.response);
    const Ended second = endOf(client.get(server.url(), {}));
    ASSERT_TRUE(second.response);

    // One head per request, in the order the requests arrived.
    const std::vector<std::string> heads = server.requestHeads();
    ASSERT_EQ(heads.size(), 2u);
    // rfind with position 0 returning 0 is a prefix check on the request line.
    EXPECT_EQ(heads[0].rfind("POST /token HTTP/1.1\r\n", 0), 0u) << heads[0];
    EXPECT_NE(heads[0].find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_NE(heads[0].find("Accept: application/json"), std::string::npos);
    // The second request carries no Cookie header, and the jar holds nothing for the URL.
    EXPECT_EQ(heads[1].find("Cookie"), std::string::npos) << heads[1];
    EXPECT_TRUE(network.cookieJar()->cookiesForUrl(server.url()).isEmpty());
}

TEST_F(HttpClientTest, AnUnusableUrlOrAGoneNetworkFailsWithoutARequest)
{
    // A relative URL must fail as a transport failure.
    EXPECT_EQ(endOf(client.get(QUrl(QStringLiteral("/relative")), {})).failureType, "transport");
    // The client is built on a manager that is destroyed before the request is made. The expected
    // outcome is a transport failure with a fixed message.
    auto gone = std::make_unique<QNetworkAccessManager>();
    const HttpClient orphan(*gone);
    gone.reset();
    const Ended ended = endOf(orphan.get(QUrl(QStringLiteral("http://127.0.0.1:1/")), {}));
    EXPECT_EQ(ended.failureType, "transport");
    EXPECT_EQ(ended.message, QStringLiteral("the network is not available"));
}

} // namespace
