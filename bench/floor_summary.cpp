/*
 * Implements the floor helpers and the summary reporter. writeOnceWithFsync and readAndParse do
 * bare POSIX I/O as floors and throw runtime_error with the call, path and errno text on failure.
 * FloorTimer's destructor turns the seconds gathered by operation and floor into the floor_ms,
 * ratio and goal counters. FloorSummaryReporter keeps the runs carrying a ratio as they are
 * reported, and printSummary prints them once, after RunSpecifiedBenchmarks has run.
 */
#include "floor_summary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace noonstride::bench {
namespace {

// Must be called right after the failing call, while errno still holds its error.
[[noreturn]] void failSystemCall(const char *what, const std::string &path)
{
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

} // namespace

void writeOnceWithFsync(const std::string &path, const QByteArray &text)
{
    // O_TRUNC makes each call replace the previous content, so repeated floors write the same
    // amount.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        failSystemCall("open", path);
    qsizetype done = 0;
    // Loops over partial writes and retries EINTR. Empty text skips the loop but still truncates
    // and fsyncs.
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            failSystemCall("write", path);
        done += written;
    }
    // The fsync waits for the data to reach the disk, which is the durable cost the floor stands
    // for.
    if (::fsync(fd) != 0)
        failSystemCall("fsync", path);
    ::close(fd);
}

Json readAndParse(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failSystemCall("open", path);
    std::string text;
    // The file's size is taken from its end and the offset rewound. A zero read before that size
    // is reached throws.
    text.resize(std::size_t(::lseek(fd, 0, SEEK_END)));
    ::lseek(fd, 0, SEEK_SET);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            failSystemCall("read", path);
        done += std::size_t(got);
    }
    ::close(fd);
    return Json::parse(text);
}

FloorTimer::~FloorTimer()
{
    // Sets no counters when nothing ran or no floor was timed, so the ratio never divides by zero.
    if (m_state.iterations() == 0 || m_floorSeconds <= 0.0)
        return;
    // kAvgIterations turns the summed floor seconds into milliseconds per iteration. The ratio is
    // total operation time over total floor time, e.g. 30 ms against 20 ms gives 1.5.
    m_state.counters["floor_ms"] =
        benchmark::Counter(m_floorSeconds * 1e3, benchmark::Counter::kAvgIterations);
    m_state.counters["ratio"] = m_operationSeconds / m_floorSeconds;
    m_state.counters["goal"] = m_goalRatio;
}

void FloorSummaryReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        const auto ratio = run.counters.find("ratio");
        if (run.error_occurred || ratio == run.counters.end())
            continue;
        // Time per iteration from the accumulated real time, which is the manual operation time.
        const double milliseconds = run.real_accumulated_time * 1e3 / double(run.iterations);
        // at() relies on floor_ms and goal being present whenever ratio is, as FloorTimer sets
        // them together.
        m_rows.push_back({run.benchmark_name(), milliseconds, run.counters.at("floor_ms").value,
                          ratio->second.value, run.counters.at("goal").value});
    }
}

void FloorSummaryReporter::printSummary() const
{
    if (m_rows.empty())
        return;
    std::printf("\n%-54s %10s %10s %7s %6s\n", "Operation against its floor", "time ms", "floor ms", "ratio",
                "goal");
    for (const Row &row : m_rows) {
        // A goal of 0 prints "-". A ratio above its goal is flagged, e.g. 2.3 against 2.0 prints
        // "<=2.0  MISSED".
        char goal[16] = "-";
        if (row.goal > 0)
            std::snprintf(goal, sizeof goal, "<=%.1f", row.goal);
        std::printf("%-54s %10.3f %10.3f %7.2f %6s%s\n", row.name.c_str(), row.milliseconds,
                    row.floorMilliseconds, row.ratio, goal,
                    row.goal > 0 && row.ratio > row.goal ? "  MISSED" : "");
    }
}

} // namespace noonstride::bench
