#pragma once

#include "records/json.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

namespace noonstride::bench {

// Times an operation and its floor (the least work that any implementation must do for the same
// result) within the same run, alternating the two in every iteration so that both see the same
// machine load and disk state. The benchmark must use UseManualTime(): its reported time is the
// operation's. The counters "floor_ms", "ratio" and "goal" (0: none) end up in the summary table.
class FloorTimer
{
public:
    using Clock = std::chrono::steady_clock;

    FloorTimer(benchmark::State &state, double goalRatio) : m_state(state), m_goalRatio(goalRatio) {}
    ~FloorTimer();

    template<typename Operation> void operation(Operation &&run)
    {
        const auto begin = Clock::now();
        run();
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        m_operationSeconds += seconds;
        m_state.SetIterationTime(seconds);
    }

    template<typename Floor> void floor(Floor &&run)
    {
        const auto begin = Clock::now();
        run();
        m_floorSeconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }

private:
    benchmark::State &m_state;
    double m_goalRatio;
    double m_operationSeconds = 0.0;
    double m_floorSeconds = 0.0;
};

// The floor of a durable save: `text` written once to `path` with open/write/fsync/close, nothing else.
void writeOnceWithFsync(const std::string &path, const QByteArray &text);
// The floor of a load: the file read whole and parsed by the JSON library, nothing built from it.
Json readAndParse(const std::string &path);

// The console reporter, which also keeps every run that carries a ratio to a floor and prints them
// together once all benchmarks have run.
class FloorSummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override;
    void printSummary() const;

private:
    struct Row
    {
        std::string name;
        double milliseconds;
        double floorMilliseconds;
        double ratio;
        double goal;
    };
    std::vector<Row> m_rows;
};

} // namespace noonstride::bench
