// Hostile search replies, read and ranked: the time from the reply's text to the ranked candidates,
// which runs on the UI thread. Goal: well under the 15 s a search may take even for the largest reply the
// size cap lets through (55,000 small features in 3.9 MB), and for 20 shops whose addresses are
// 10,000-digit runs.
#include "services/search/base_location_candidates.h"
#include "services/search/place_ranking.h"
#include "services/search/yahoo_reply.h"

#include <benchmark/benchmark.h>

namespace noonstride {
namespace {

QString featuresReply(int count, const QString &address)
{
    QString body = QStringLiteral(R"({"Feature":[)");
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            body += u',';
        body += QStringLiteral(R"({"Id":"i%1","Name":"店%2","Geometry":{"Coordinates":"139.69,35.69"})")
                    .arg(i)
                    .arg(i % 50);
        if (!address.isEmpty())
            body += QStringLiteral(R"(,"Property":{"Address":"%1"})").arg(address);
        body += u'}';
    }
    return body + QStringLiteral("]}");
}

void rankReply(benchmark::State &state, const QString &reply)
{
    const BaseLocation base({.id = QStringLiteral("b"), .lat = 35.68968, .lng = 139.69173});
    for (auto _ : state) {
        const QList<Place> places = placesFromYahooReply(reply, QStringLiteral("店"));
        benchmark::DoNotOptimize(
            rankPlaces(base, true, places, SearchPurpose::lunchPlace, QStringLiteral("店")));
        benchmark::DoNotOptimize(collapseBaseLocationCandidates(prependInferredBaseCandidate(
            QStringLiteral("店"),
            rankPlaces(std::nullopt, true, places, SearchPurpose::baseLocation, QStringLiteral("店")))));
    }
    state.counters["replyBytes"] = double(reply.toUtf8().size());
}

void BM_YahooReply_55000SmallFeatures(benchmark::State &state)
{
    rankReply(state, featuresReply(55000, QString()));
}
BENCHMARK(BM_YahooReply_55000SmallFeatures)->Unit(benchmark::kMillisecond);

void BM_YahooReply_20ShopsWith10000DigitAddresses(benchmark::State &state)
{
    rankReply(state, featuresReply(20, QString(10000, u'7')));
}
BENCHMARK(BM_YahooReply_20ShopsWith10000DigitAddresses)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace noonstride
