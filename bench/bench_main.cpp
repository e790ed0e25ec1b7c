// Entry point of the benchmark executables: runs the benchmarks inside a QCoreApplication, so that
// coroutines can be awaited with QCoro::waitFor, and ends with a table of every operation that was
// measured against a floor.

#include "floor_summary.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication application(argc, argv);
    noonstride::bench::FloorSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
