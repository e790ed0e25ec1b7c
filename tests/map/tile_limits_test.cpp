// Tiles from a misbehaving server: a tile too large, one that drips, one redirected elsewhere and an
// image declaring a huge size all end as failed tiles, without following the redirect or decoding the
// image.

#include "hostile_http_server.h"
#include "tile_server.h"
#include "ui/map/tile_fetcher.h"
#include "ui/map/tile_source.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace noonstride {
namespace {

using namespace std::chrono_literals;
using namespace noonstride::test;

constexpr TileKey key{.zoom = 3, .x = 2, .y = 3};

std::string pngResponse(const QByteArray &png)
{
    return httpResponse(200, {"Content-Type: image/png"}, png.toStdString());
}

// A valid PNG whose header declares `side` x `side` pixels, its image data only a few bytes: decoding it
// would allocate side² x 4 bytes.
QByteArray pngDeclaring(quint32 side)
{
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        const QByteArray typed = QByteArray(type) + data;
        QByteArray crc(4, '\0');
        qToBigEndian(
            quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))),
            crc.data());
        return out + typed + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian(side, header.data());
    qToBigEndian(side, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    const QByteArray row = QByteArray(1 + 4, '\0');
    const QByteArray compressed = qCompress(row).mid(4); // zlib stream of one (short) row
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
           chunk("IEND", QByteArray());
}

class TileLimitsTest : public ::testing::Test
{
protected:
    // Fetches the one tile from `server` with no retries; true when it ended in memory, false when it was
    // given up on.
    bool fetch(const HostileHttpServer &server, TileSource::Options options = {})
    {
        options.urlTemplate = server.url(QStringLiteral("/{z}/{x}/{y}.png")).toString();
        options.diskCacheDirectory = QString();
        options.maximumRetries = 0;
        source = std::make_unique<TileSource>(&network, options);
        fetcher = std::make_unique<TileFetcher>();
        QSignalSpy failed(fetcher.get(), &TileFetcher::tileFailed);
        fetcher->setSource(source.get());
        fetcher->setWanted({key});
        EXPECT_TRUE(QTest::qWaitFor([&] { return source->hasImage(key) || !failed.isEmpty(); }, 20000));
        return source->hasImage(key);
    }

    QNetworkAccessManager network;
    std::unique_ptr<TileSource> source;
    std::unique_ptr<TileFetcher> fetcher;
};

TEST_F(TileLimitsTest, AWellBehavedTileLoads)
{
    HostileHttpServer server(answering(pngResponse(tilePng(3, 2, 3))));
    EXPECT_TRUE(fetch(server));
}

TEST_F(TileLimitsTest, MisbehavingTileServersEndInFailedTiles)
{
    const QByteArray png = tilePng(3, 2, 3);
    const struct
    {
        const char *name;
        HostileBehaviour behaviour;
        TileSource::Options options;
    } cases[] = {
        {"a body larger than the cap", answering(pngResponse(png + QByteArray(64 * 1024, '\0'))),
         TileSource::Options{.maximumTileBytes = 64 * 1024}},
        {"a body without end", endless("\x89PNG", "image/png"),
         TileSource::Options{.maximumTileBytes = 64 * 1024}},
        {"a tile that drips", dripping(png.toStdString(), 20ms, "image/png"),
         TileSource::Options{.requestDeadline = 400ms}},
        {"a server that never answers", silent(), TileSource::Options{.requestDeadline = 400ms}},
        // 100 MB of pixels for a few bytes: under Qt's own allocation limit.
        {"an image declaring 5000 x 5000 pixels", answering(pngResponse(pngDeclaring(5000))), {}},
        {"an image of 2048 x 2048 pixels",
         answering(pngResponse([] {
             QImage big(2048, 2048, QImage::Format_RGB32);
             big.fill(Qt::red);
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             big.save(&buffer, "PNG");
             return bytes;
         }())),
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server(c.behaviour);
        EXPECT_FALSE(fetch(server, c.options));
        EXPECT_TRUE(fetcher->hasGivenUp(key));
        EXPECT_TRUE(fetcher->isIdle());
        EXPECT_EQ(server.requestHeads().size(), 1u) << "asked again";
    }
}

// A tile is followed to the same host over HTTPS only: to another host, or to plain HTTP, it is not.
TEST_F(TileLimitsTest, RedirectsElsewhereAreNotFollowed)
{
    HostileHttpServer elsewhere(answering(pngResponse(tilePng(3, 2, 3))));
    const std::string targets[] = {
        "http://localhost:" + std::to_string(elsewhere.port()) + "/3/2/3.png",
        "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/3/2/3.png",
        "https://localhost:" + std::to_string(elsewhere.port()) + "/3/2/3.png",
    };
    for (const std::string &target : targets) {
        SCOPED_TRACE(target);
        HostileHttpServer redirecting(answering(httpResponse(302, {"Location: " + target}, "")));
        EXPECT_FALSE(fetch(redirecting));
        EXPECT_TRUE(fetcher->hasGivenUp(key));
    }
    EXPECT_TRUE(elsewhere.requestHeads().empty());
}

} // namespace
} // namespace noonstride
