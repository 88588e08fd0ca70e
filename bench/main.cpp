#include <benchmark/benchmark.h>

#include "render/ScreenSteadyBench.h"

// Benchmarks made from a walk of the app are registered once the filter is known.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerScreenSteadyBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
