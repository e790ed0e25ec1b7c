// Start-up goals of the program, each against its floor in the same run:
// - cold start to the first frame of the program beside a bare Qt Quick window (goal: at most 1.3 times
//   the bare window's median);
// - the signed-in home screen over 10,000 stored records: time until it is drawn and its peak resident
//   set size (goal: at most 150 MiB);
// - the same with the Records tab shown and its history scrolled through 40 screenfuls: its peak beside
//   the home screen's (goal: at most 30 MiB more).
// Every start is a fresh process on a fresh temporary account (home, configuration, cache and data
// folders), without a session bus (no keychain, as on a headless machine), on the platform named by
// QT_QPA_PLATFORM or else offscreen. The file system's page cache is warm after the first start, as it
// is for a user who starts the program a second time.
#include "bench_data.h"
#include "services/store/file_preferences_store.h"
#include "services/store/persistence_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <vector>

namespace noonstride::bench {
namespace {

constexpr int startRuns = 9;
constexpr int homeScreenRuns = 3;
constexpr double startGoalRatio = 1.3;
constexpr double homeScreenGoalMiB = 150.0;
constexpr double recordsTabGoalExtraMiB = 30.0;
constexpr int recordsTabScrolls = 40;
constexpr int recordCount = 10'000;
constexpr int placeCount = 500;
constexpr int runLimitMs = 120000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// A fresh user account in a temporary directory.
class Account
{
public:
    Account()
    {
        if (!m_root.isValid())
            throw std::runtime_error("cannot create a temporary directory");
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString preferencesFolder() const
    {
        return m_root.filePath(QStringLiteral("config/Noonstride/Noonstride/preferences"));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + runtime() + QStringLiteral("/no-session-bus"));
        if (environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("NOONSTRIDE_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        return environment;
    }

private:
    QString runtime() const { return m_root.filePath(QStringLiteral("runtime")); }

    QTemporaryDir m_root;
};

struct Start
{
    double milliseconds = 0.0;
    QString line;
};

// Starts `program` and times it until it prints a line containing `marker`; then lets it end. `extra`
// adds to (or replaces) the account's environment.
Start timeStart(const QString &program, const Account &account, const QString &marker,
                const QList<std::pair<QString, QString>> &extra = {})
{
    QProcess process;
    QProcessEnvironment environment = account.environment();
    for (const auto &[name, value] : extra)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray output;
    Start start;
    while (start.line.isEmpty()) {
        if (!process.waitForReadyRead(runLimitMs))
            throw std::runtime_error(program.toStdString() + " printed no \"" + marker.toStdString() +
                                     "\": " + process.readAllStandardError().toStdString());
        output += process.readAllStandardOutput();
        for (const QByteArray &line : output.split('\n')) {
            if (QString::fromUtf8(line).contains(marker)) {
                start.milliseconds = double(timer.nsecsElapsed()) / 1e6;
                start.line = QString::fromUtf8(line);
                break;
            }
        }
    }
    if (!process.waitForFinished(runLimitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() +
                                 " did not end cleanly: " + process.readAllStandardError().toStdString());
    return start;
}

const QString firstFrame = QStringLiteral("first frame shown");

void BM_HostStartToFirstFrame(benchmark::State &state)
{
    const QString host = QStringLiteral(NOONSTRIDE_HOST_EXECUTABLE);
    const QString bare = QStringLiteral(NOONSTRIDE_BARE_WINDOW_EXECUTABLE);
    {
        // One untimed start of each brings both into the page cache.
        const Account warmUp;
        timeStart(bare, warmUp, firstFrame);
        timeStart(host, warmUp, firstFrame);
    }
    std::vector<double> hostTimes;
    std::vector<double> bareTimes;
    for (auto _ : state) {
        // Alternating, so that both see the same machine load; each on an account of its own.
        const Account bareAccount;
        const Account hostAccount;
        bareTimes.push_back(timeStart(bare, bareAccount, firstFrame).milliseconds);
        const double hostMs = timeStart(host, hostAccount, firstFrame).milliseconds;
        hostTimes.push_back(hostMs);
        state.SetIterationTime(hostMs / 1e3);
    }
    const double hostMedian = median(hostTimes);
    const double bareMedian = median(bareTimes);
    state.counters["median_ms"] = hostMedian;
    state.counters["bare_median_ms"] = bareMedian;
    state.counters["ratio"] = hostMedian / bareMedian;
    state.counters["goal"] = startGoalRatio;
    state.SetLabel(hostMedian / bareMedian <= startGoalRatio ? "within goal" : "OVER GOAL");
}
BENCHMARK(BM_HostStartToFirstFrame)->UseManualTime()->Iterations(startRuns)->Unit(benchmark::kMillisecond);

// The user's data in the store the program reads: the base, 500 places and 10,000 records.
void writeStoredData(const Account &account)
{
    FilePreferencesStore store(account.preferencesFolder());
    PersistenceService persistence(store);
    const BaseLocation base = realisticBase();
    const QList<Place> places = realisticPlaces(placeCount);
    QCoro::waitFor(persistence.saveBaseLocation(base));
    QCoro::waitFor(persistence.savePlaces(places));
    QCoro::waitFor(persistence.saveRecords(realisticRecords(recordCount, places, base)));
}

void BM_HomeScreenWith10000Records(benchmark::State &state)
{
    const QString probe = QStringLiteral(NOONSTRIDE_HOME_SCREEN_PROBE_EXECUTABLE);
    static const QRegularExpression peak(QStringLiteral(R"(records (\d+); VmHWM (\d+) kB)"));
    const Account account;
    writeStoredData(account);
    timeStart(probe, account, QStringLiteral("home screen shown"));

    std::vector<double> peaks;
    for (auto _ : state) {
        const Start start = timeStart(probe, account, QStringLiteral("home screen shown"));
        state.SetIterationTime(start.milliseconds / 1e3);
        const QRegularExpressionMatch match = peak.match(start.line);
        if (!match.hasMatch() || match.captured(1).toInt() != recordCount) {
            state.SkipWithError(("unexpected probe output: " + start.line).toStdString().c_str());
            return;
        }
        peaks.push_back(match.captured(2).toDouble() / 1024.0);
    }
    const double peakMiB = *std::max_element(peaks.begin(), peaks.end());
    state.counters["peak_rss_mib"] = peakMiB;
    state.counters["goal_mib"] = homeScreenGoalMiB;
    state.SetLabel(peakMiB <= homeScreenGoalMiB ? "within goal" : "OVER GOAL");
}
BENCHMARK(BM_HomeScreenWith10000Records)
    ->UseManualTime()
    ->Iterations(homeScreenRuns)
    ->Unit(benchmark::kMillisecond);

// The home screen's peak, and the peak with the Records tab shown and scrolled, alternating.
void BM_RecordsTabWith10000Records(benchmark::State &state)
{
    const QString probe = QStringLiteral(NOONSTRIDE_HOME_SCREEN_PROBE_EXECUTABLE);
    static const QRegularExpression peak(QStringLiteral(R"(records (\d+); VmHWM (\d+) kB)"));
    const Account account;
    writeStoredData(account);
    timeStart(probe, account, QStringLiteral("home screen shown"));
    const QList<std::pair<QString, QString>> recordsTab{
        {QStringLiteral("NOONSTRIDE_PROBE_TAB"), QStringLiteral("3")},
        {QStringLiteral("NOONSTRIDE_PROBE_SCROLLS"), QString::number(recordsTabScrolls)}};

    const auto peakMiB = [&](const Start &start) {
        const QRegularExpressionMatch match = peak.match(start.line);
        if (!match.hasMatch() || match.captured(1).toInt() != recordCount)
            throw std::runtime_error("unexpected probe output: " + start.line.toStdString());
        return match.captured(2).toDouble() / 1024.0;
    };
    std::vector<double> homePeaks;
    std::vector<double> recordsPeaks;
    for (auto _ : state) {
        homePeaks.push_back(peakMiB(timeStart(probe, account, QStringLiteral("home screen shown"))));
        const Start records = timeStart(probe, account, QStringLiteral("home screen shown"), recordsTab);
        state.SetIterationTime(records.milliseconds / 1e3);
        recordsPeaks.push_back(peakMiB(records));
    }
    const double homeMiB = *std::max_element(homePeaks.begin(), homePeaks.end());
    const double recordsMiB = *std::max_element(recordsPeaks.begin(), recordsPeaks.end());
    state.counters["home_peak_rss_mib"] = homeMiB;
    state.counters["records_peak_rss_mib"] = recordsMiB;
    state.counters["extra_mib"] = recordsMiB - homeMiB;
    state.counters["goal_extra_mib"] = recordsTabGoalExtraMiB;
    state.SetLabel(recordsMiB - homeMiB <= recordsTabGoalExtraMiB ? "within goal" : "OVER GOAL");
}
BENCHMARK(BM_RecordsTabWith10000Records)
    ->UseManualTime()
    ->Iterations(homeScreenRuns)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace noonstride::bench

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
