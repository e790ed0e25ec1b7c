// The child of the crash drill: opens the store in the folder it is given, loads it through the
// controller, sets a base location when there is none, and then saves records for new places, one after
// another, forever (every tenth save moves the base, which re-scores every record). After each save has
// completed it prints "saved <record id>" and flushes, so that the drill knows which saves finished
// before the kill.

#include "controller/noonstride_controller.h"
#include "services/config/local_config_service.h"
#include "services/store/file_preferences_store.h"
#include "services/store/persistence_service.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace noonstride;

namespace {

// No configuration files: the built-in defaults.
class NoAssets : public AssetBundle
{
public:
    QCoro::Task<QStringList> listAssets() override { co_return QStringList(); }
    QCoro::Task<QString> loadText(QString path) override
    {
        throw Failure(QStringLiteral("no asset ") + path);
    }
};

void report(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QCoro::Task<> saveForever(NoonstrideController &controller)
{
    co_await controller.load();
    report(QStringLiteral("ready %1").arg(controller.recordCount()).toUtf8().constData());
    // Arguments are built into named values before they are awaited: g++ 12 destroys a braced aggregate
    // temporary in a co_await expression at the wrong address.
    if (!controller.hasBaseLocation()) {
        BaseLocationInput base{.name = QStringLiteral("本社"),
                               .lat = 35.68968,
                               .lng = 139.69173,
                               .floorNumber = 12,
                               .entryFloorNumber = 1};
        co_await controller.saveBaseLocation(std::move(base));
    }
    for (qint64 n = 0;; ++n) {
        const QString id = QStringLiteral("manual-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
        const Place place({.id = id,
                           .provider = QStringLiteral("manual"),
                           .providerPlaceId = id,
                           .name = QStringLiteral("店 %1").arg(n),
                           .lat = 35.68 + double(n % 100) * 1e-4,
                           .lng = 139.69,
                           .address = QStringLiteral("東京都新宿区西新宿2-8-1"),
                           .floorLabel = QStringLiteral("B1"),
                           .floorNumber = -1});
        LunchRecordInput record{.place = place,
                                .visitedAt = PreciseDateTime::fromDateTime(QDate(2026, 1, 5), 12, 0, 0, 0),
                                .timeLimitMinutes = 60,
                                .menu = QStringLiteral("日替わり")};
        co_await controller.saveRecord(std::move(record));
        report(("saved " + controller.records().first().id().toStdString()).c_str());
        if (n % 10 == 9) {
            BaseLocationInput moved{.name = QStringLiteral("本社"),
                                    .lat = 35.68968,
                                    .lng = 139.69173,
                                    .floorNumber = 12 + n % 3,
                                    .entryFloorNumber = 1};
            co_await controller.saveBaseLocation(std::move(moved));
            report("moved the base");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <preferences folder> <data folder>\n", argv[0]);
        return 2;
    }
    FilePreferencesStore store(QString::fromLocal8Bit(argv[1]));
    PersistenceService persistence(store);
    NoAssets assets;
    LocalConfigService config(assets, LocalConfigService::Defaults{});
    NoonstrideController controller({
        .configService = config,
        .persistence = persistence,
        .preferences = store,
        .makeSearchService = [](const SearchConfig &) { return std::unique_ptr<PlaceSearchService>(); },
        .dataFolder = QString::fromLocal8Bit(argv[2]),
    });
    QTimer::singleShot(0, &app, [&controller] {
        QCoro::Task<> run = [](NoonstrideController &c) -> QCoro::Task<> {
            try {
                co_await saveForever(c);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "the drill child failed: %s\n", error.what());
                std::exit(1);
            }
        }(controller);
        Q_UNUSED(run);
    });
    return app.exec();
}
