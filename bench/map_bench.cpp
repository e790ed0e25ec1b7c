// Speed goals of the map and the radar: frames while panning and zooming a full window of tiles that are
// already in memory (goal: 60 per second), and the radar's node layout for 40 candidates.
#include "ui/map/tile_map.h"
#include "ui/map/tile_source.h"
#include "ui/radar/radar_geometry.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQuickWindow>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace noonstride {
namespace {

constexpr double tokyoLat = 35.681236;
constexpr double tokyoLng = 139.767125;

QImage benchTile(int z, int x, int y)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv((x * 67 + y * 131 + z * 97) % 360, 60, 235));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 6));
    for (int i = 0; i < 6; ++i)
        painter.drawLine(0, 40 * i + 10, 256, 40 * i + 30);
    return image;
}

// A 1280 x 800 map over Tokyo whose tiles, on the levels the benchmark visits, are all in memory: no
// request ever leaves (the template points nowhere anyway).
struct CachedMap
{
    CachedMap()
    {
        TileSource::Options options;
        options.urlTemplate = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        options.diskCacheDirectory.clear();
        source = std::make_unique<TileSource>(&network, options);
        for (int z = 12; z <= 16; ++z) {
            const TileKey middle = mercator::tileContaining({tokyoLat, tokyoLng}, z);
            for (int dx = -10; dx <= 10; ++dx)
                for (int dy = -8; dy <= 8; ++dy)
                    source->insertImage({z, middle.x + dx, middle.y + dy},
                                        benchTile(z, middle.x + dx, middle.y + dy));
        }
        window.resize(1280, 800);
        map = std::make_unique<TileMap>(window.contentItem());
        map->setSize({1280, 800});
        map->setTileSource(source.get());
        map->camera()->moveTo(tokyoLat, tokyoLng, 15);
        window.show();
        frame();
    }

    // Polish, sync and render one frame.
    void frame() { benchmark::DoNotOptimize(window.grabWindow()); }

    QNetworkAccessManager network;
    std::unique_ptr<TileSource> source;
    QQuickWindow window;
    std::unique_ptr<TileMap> map;
};

void reportFrames(benchmark::State &state)
{
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MapPanFrame(benchmark::State &state)
{
    CachedMap scene;
    int step = 0;
    for (auto _ : state) {
        // Back and forth across a few tiles, so that the view stays over loaded tiles.
        const double direction = (step++ / 60) % 2 == 0 ? 1.0 : -1.0;
        scene.map->camera()->panBy({9.0 * direction, 4.0 * direction});
        scene.frame();
    }
    reportFrames(state);
}
BENCHMARK(BM_MapPanFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MapZoomFrame(benchmark::State &state)
{
    CachedMap scene;
    int step = 0;
    for (auto _ : state) {
        // Zoom 14 to 15.5 and back around an off-centre pointer, crossing tile levels on the way.
        const double phase = (step++ % 60) / 60.0;
        const double zoom = 14.0 + 1.5 * (0.5 - 0.5 * std::cos(phase * 2.0 * 3.141592653589793));
        scene.map->camera()->zoomAround({700, 380}, zoom);
        scene.frame();
    }
    reportFrames(state);
}
BENCHMARK(BM_MapZoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildRadarNodes40(benchmark::State &state)
{
    const BaseLocation base(BaseLocation::Fields{.id = "base", .lat = tokyoLat, .lng = tokyoLng});
    QList<Place> candidates;
    for (int i = 0; i < 40; ++i) {
        // Half spread around, half in two tight clusters, as a real search looks.
        const double angle = i * 0.7;
        const double reach = i % 2 == 0 ? 0.002 + 0.0008 * i : 0.004 + 0.0001 * (i % 3);
        candidates.append(Place(Place::Fields{.id = QString::number(i),
                                              .name = QStringLiteral("Place %1").arg(i),
                                              .lat = tokyoLat + reach * std::cos(angle),
                                              .lng = tokyoLng + reach * std::sin(angle)}));
    }
    const std::optional<QString> selected = QStringLiteral("7");
    for (auto _ : state)
        benchmark::DoNotOptimize(buildRadarNodes(base, {180, 180}, candidates, selected, 180));
}
BENCHMARK(BM_BuildRadarNodes40)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace noonstride

int main(int argc, char **argv)
{
    // The software renderer unless asked otherwise: the same on every machine, and the slowest case.
    if (qEnvironmentVariableIsEmpty("NOONSTRIDE_BENCH_GPU"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
