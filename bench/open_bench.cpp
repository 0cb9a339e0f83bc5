// Opening the editor on a list, each time in a fresh process as a user does, against the
// least any program does with the same file: reading, decoding and splitting it.
#include <benchmark/benchmark.h>

#include <sstream>

#include "child_process.h"
#include "figures.h"
#include "list_folders.h"

namespace {

void ProbeEachIteration(benchmark::State& state, const char* mode, const std::string& figure) {
  const size_t entries = static_cast<size_t>(state.range(0));
  const bench::ListFolder& folder = bench::FolderWithList(entries);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    const bench::ChildRun run = bench::RunChild({DATDESK_PROBE_PATH, mode, folder.path});
    double seconds = 0;
    double peakKilobytes = 0;
    std::istringstream(run.output) >> seconds >> peakKilobytes;
    state.SetIterationTime(seconds);
    bench::Record(figure, entries, seconds);
    bench::Record(figure + " peak kB", entries, peakKilobytes);
  }
}

void ListSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(5);
  benchmark->Unit(benchmark::kMillisecond);
}

void BM_OpenEditor(benchmark::State& state) { ProbeEachIteration(state, "open", "open"); }
// 0 entries: the editor on no file, the empty app whose memory the others are held against.
BENCHMARK(BM_OpenEditor)->Arg(0)->Apply(ListSizes);

void BM_OpenFloor(benchmark::State& state) { ProbeEachIteration(state, "floor", "open floor"); }
BENCHMARK(BM_OpenFloor)->Apply(ListSizes);

}  // namespace
