// Start-up until the chooser is painted, against a bare Qt window program started the same
// way, once with a line of text and once empty. They take turns, so that a change in the
// machine's load falls on all alike.
#include <benchmark/benchmark.h>

#include "child_process.h"
#include "figures.h"

namespace {

void BM_StartUp(benchmark::State& state) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    const double empty = bench::RunChild({BARE_WINDOW_PATH}).seconds;
    const double text = bench::RunChild({BARE_WINDOW_PATH, "text"}).seconds;
    const double datdesk = bench::RunChild({DATDESK_PROBE_PATH, "start"}).seconds;
    state.SetIterationTime(datdesk);
    bench::Record("start bare empty", 0, empty);
    bench::Record("start bare text", 0, text);
    bench::Record("start", 0, datdesk);
  }
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace
