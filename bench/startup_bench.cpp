// Start-up until the chooser is painted, against a bare Qt window program started the same
// way. The two alternate, so that a change in the machine's load falls on both alike.
#include <benchmark/benchmark.h>

#include "child_process.h"
#include "figures.h"

namespace {

void BM_StartUp(benchmark::State& state) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    const double bare = bench::RunChild({BARE_WINDOW_PATH}).seconds;
    const double datdesk = bench::RunChild({DATDESK_PROBE_PATH, "start"}).seconds;
    state.SetIterationTime(datdesk);
    bench::Record("start bare", 0, bare);
    bench::Record("start", 0, datdesk);
  }
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
