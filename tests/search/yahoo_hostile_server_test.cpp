// The Yahoo client against a misbehaving server on 127.0.0.1: every search ends within its deadline or
// its size cap with a clear message, follows no redirect, and reads no more features than a reply may
// hold.

#include "hostile_http_server.h"
#include "loopback_http_server.h"
#include "search_test_support.h"
#include "services/search/yahoo_local_search_service.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <gtest/gtest.h>

using namespace noonstride;
using namespace noonstride::test;
using namespace std::chrono_literals;

namespace {

// One query shared by every search in this file; what is under test comes from the server's
// behaviour.
const QString ramen = QStringLiteral("ラーメン");

// `count` features with names and identifiers of their own, at one point.
std::string featuresReply(int count)
{
    // ResultInfo.Count matches the number of features, and each feature i gets Id "i<i>" and Name
    // "店<i>". The comma goes before every feature but the first, so count 2 gives
    // [{"Id":"i0",...},{"Id":"i1",...}] and count 0 an empty list.
    std::string body = R"({"ResultInfo":{"Count":)" + std::to_string(count) + R"(},"Feature":[)";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += ',';
        body += R"({"Id":"i)" + std::to_string(i) + R"(","Name":"店)" + std::to_string(i) +
                R"(","Geometry":{"Coordinates":"139.69,35.69"}})";
    }
    return body + "]}";
}

// A complete status-200 HTTP response carrying `body` as UTF-8 JSON, ready to be handed to
// answering().
std::string jsonOk(const std::string &body)
{
    return httpResponse(200, {"Content-Type: application/json; charset=UTF-8"}, body);
}

class YahooHostileServer : public ::testing::Test
{
protected:
    // endpointBase is always overwritten with the hostile server's URL, so the caller's options
    // only set limits; the empty proxy string makes the requests direct.
    YahooLocalSearchService serviceFor(const HostileHttpServer &server, YahooTransportOptions options = {})
    {
        options.endpointBase = server.url(QString());
        return YahooLocalSearchService(QStringLiteral("test-key"), QString(), network, options);
    }

    // The failure's message and whether it is of the expected type.
    template<typename FailureType> QString failureOf(QCoro::Task<QList<Place>> task)
    {
        try {
            const QList<Place> places = finish(std::move(task));
            ADD_FAILURE() << "the search succeeded with " << places.size() << " places";
        } catch (const FailureType &failure) {
            return failure.message();
        } catch (const std::exception &other) {
            ADD_FAILURE() << "unexpected failure type: " << other.what();
            return QString::fromUtf8(other.what());
        }
        return QString();
    }

    qsizetype liveReplies()
    {
        // Replies released with deleteLater stay children of the manager until their deferred
        // deletions are delivered, so those are flushed first; otherwise a reply already handled
        // would still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return network.findChildren<QNetworkReply *>().size();
    }

    // The manager shared by every service of one test; the replies it creates are its children,
    // which liveReplies counts.
    QNetworkAccessManager network;
};

struct TransportCase
{
    // One way of misbehaving, the transport limits the service gets, and the failure message it
    // must give.
    const char *name;
    HostileBehaviour behaviour;
    YahooTransportOptions options;
    QString message; // empty: any non-empty message
};

TEST_F(YahooHostileServer, TransportMisbehaviourEndsTheSearchWithinItsLimits)
{
    // With a 500 ms deadline and one byte every 20 ms, the dripping reply can deliver only about
    // 25 bytes, far fewer than featuresReply(3) holds. Every halfSecond case must therefore end in
    // the time-out, quoted as "0.5 s".
    const YahooTransportOptions halfSecond{.deadline = 500ms};
    // The body without end has no deadline but a 64 KiB cap, quoted as 65536 bytes. The compressed
    // case declares gzip and keeps the default options, so the 4 MiB unpacking limit stops it. A
    // Content-Length of 100000 over a shorter body ends in the deadline when the server stays
    // silent, and in some non-empty message when it closes.
    const TransportCase cases[] = {
        {"a reply that drips one byte at a time", dripping(featuresReply(3), 20ms), halfSecond,
         QStringLiteral("Yahoo API request timed out: no complete reply within 0.5 s")},
        {"a server that never answers", silent(), halfSecond,
         QStringLiteral("Yahoo API request timed out: no complete reply within 0.5 s")},
        {"a body without end", endless(R"({"Feature":[)"), YahooTransportOptions{.maxReplyBytes = 64 * 1024},
         QStringLiteral("Yahoo API reply is larger than 65536 bytes; the request was aborted")},
        {"a compressed bomb",
         answering(httpResponse(200, {"Content-Type: application/json", "Content-Encoding: gzip"},
                                gzipOfZeros(64 * 1024 * 1024))),
         {},
         QStringLiteral("the compressed reply could not be unpacked within 4 MiB")},
        {"a length longer than the body, then silence",
         answeringThenSilent(okHead("application/json", 100000) + featuresReply(3)), halfSecond,
         QStringLiteral("Yahoo API request timed out: no complete reply within 0.5 s")},
        {"a length longer than the body, then the connection closes",
         answering(okHead("application/json", 100000) + featuresReply(3)), halfSecond, QString()},
    };
    for (const TransportCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case, so requestHeads counts only this case's request.
        HostileHttpServer server(c.behaviour);
        auto service = serviceFor(server, c.options);
        // With no base and the switch off, a lunch search is a single request with no retry, so
        // exactly one request head is expected.
        const QString message = failureOf<YahooTransportFailure>(
            service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
        if (c.message.isEmpty()) {
            EXPECT_FALSE(message.isEmpty());
        } else {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(server.requestHeads().size(), 1u);
        // However the transport ended, no reply may outlive the search.
        EXPECT_EQ(liveReplies(), 0);
    }
}

TEST_F(YahooHostileServer, UnreadableRepliesFailAsFormatFailures)
{
    // Each body is answered in full with status 200, so only decoding can fail. The cases are
    // 100000 brackets against a 256-level limit, bytes that are not UTF-8, and numbers beyond the
    // largest double (about 1.8e308), whose message carries the JSON parser's own exception text.
    const struct
    {
        const char *name;
        std::string response;
        QString message;
    } cases[] = {
        {"deep nesting", jsonOk(R"({"Feature":)" + std::string(100000, '[') + std::string(100000, ']') + "}"),
         QStringLiteral("Yahoo API response is nested more than 256 levels deep")},
        {"invalid UTF-8", jsonOk("{\"Feature\":[{\"Name\":\"\xc3\x28\"}]}"),
         QStringLiteral("Yahoo API response is not valid UTF-8 text")},
        {"a number beyond a double", jsonOk(R"({"Feature":[{"Gid":"g","Extra":1e400}]})"),
         QStringLiteral("Yahoo API response is not valid JSON: [json.exception.out_of_range.406] number "
                        "overflow parsing '1e400'")},
        {"a negative number beyond a double", jsonOk(R"({"ResultInfo":{"Count":-2e308}})"),
         QStringLiteral("Yahoo API response is not valid JSON: [json.exception.out_of_range.406] number "
                        "overflow parsing '-2e308'")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server(answering(c.response));
        auto service = serviceFor(server);
        EXPECT_EQ(failureOf<YahooResponseFormatFailure>(
                      service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace)),
                  c.message);
    }
}

// A redirect is a status other than 200: the places of the other host are never asked for.
TEST_F(YahooHostileServer, ARedirectToAnotherHostIsNotFollowed)
{
    // A second, well-behaved server with a valid reply; following any redirect would send it a
    // request.
    LoopbackHttpServer elsewhere;
    elsewhere.setDefaultReply(CannedReply{.body = readFixture("lunch_nishishinjuku.json")});
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        const std::string location =
            "http://localhost:" + std::to_string(elsewhere.port()) + "/search/local/V1/localSearch?query=x";
        // An empty-bodied redirect whose Location header points at the other server's absolute
        // URL.
        HostileHttpServer server(answering(httpResponse(status, {"Location: " + location}, "")));
        auto service = serviceFor(server);
        // Each redirect status is reported like any other status that is not 200.
        EXPECT_EQ(failureOf<YahooApiRequestFailure>(
                      service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace)),
                  QStringLiteral("Exception: Yahoo API request failed: %1").arg(status));
    }
    EXPECT_TRUE(elsewhere.requests().empty());
}

// The request asks for 20 features and the service gives at most 100; a reply with thousands is read
// up to that bound, in order, and the rest ignored.
TEST_F(YahooHostileServer, FeaturesBeyondTheBoundAreIgnored)
{
    // 100 is exactly the bound and 101 one past it; the larger counts far exceed it.
    for (const int count : {100, 101, 20000, 55000}) {
        SCOPED_TRACE(count);
        HostileHttpServer server(answering(jsonOk(featuresReply(count))));
        auto service = serviceFor(server);
        const QList<Place> places =
            finish(service.search(std::nullopt, false, ramen, SearchPurpose::lunchPlace));
        // Exactly the bound is kept, never more, even when the reply holds thousands of features.
        ASSERT_EQ(places.size(), maxYahooFeaturesPerReply);
        // Ids i0 to i99 must all be present, so the kept features are the first ones of the reply,
        // not an arbitrary hundred.
        QSet<QString> ids;
        for (const Place &place : places)
            ids.insert(place.providerPlaceId());
        for (int i = 0; i < maxYahooFeaturesPerReply; ++i)
            EXPECT_TRUE(ids.contains(QStringLiteral("i%1").arg(i))) << i;
    }
}

TEST(YahooReply, OnlyTheTopLevelFeatureListIsBounded)
{
    // 150 elements in a list other than Feature and 150 genres inside the one feature: both exceed
    // the feature bound and must be kept whole.
    std::string nested = R"({"Other":[)";
    for (int i = 0; i < 150; ++i)
        nested += (i ? "," : "") + std::to_string(i);
    nested += R"(],"Feature":[{"Gid":"g","Property":{"Genre":[)";
    for (int i = 0; i < 150; ++i)
        nested += std::string(i ? "," : "") + R"({"Name":"g)" + std::to_string(i) + R"("})";
    nested += "]}}]}";
    const QList<Place> places = placesFromYahooReply(QString::fromStdString(nested), ramen);
    ASSERT_EQ(places.size(), 1);
    // 150 genre names joined with ", " give 149 separators, so no genre was cut.
    EXPECT_EQ(places[0].category().count(QStringLiteral(", ")), 149);
    const Json payload = Json::parse(places[0].rawPayload().toStdString());
    EXPECT_EQ(payload["Property"]["Genre"].size(), 150u);

    // Elements of any kind count, and the bound applies to "Feature" only when it is a list.
    std::string mixed = R"({"Feature":[)";
    // Element 100, the 101st, is the number 7 rather than an object. The read stops after 100
    // elements, so it never reaches the element that would fail as the wrong kind.
    for (int i = 0; i < 120; ++i)
        mixed += std::string(i ? "," : "") + (i == 100 ? "7" : R"({"Gid":"x"})");
    mixed += "]}";
    EXPECT_EQ(placesFromYahooReply(QString::fromStdString(mixed), ramen).size(), maxYahooFeaturesPerReply);
    // A text "Feature" is not bounded but rejected as a format failure.
    EXPECT_THROW(placesFromYahooReply(QStringLiteral(R"({"Feature":"many"})"), ramen),
                 YahooResponseFormatFailure);
}

} // namespace
