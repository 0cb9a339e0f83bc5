// How long the list file takes to turn into entries and back, without the window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "customlist/list_file.h"
#include "realistic_list.h"

namespace {

void BM_DecodeListFile(benchmark::State& state) {
  const std::string bytes =
      customlist::EncodeListFile(bench::RealisticEntries(static_cast<size_t>(state.range(0))));
  for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    benchmark::DoNotOptimize(customlist::DecodeListFile(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeListFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EncodeListFile(benchmark::State& state) {
  const std::vector<std::u16string> entries =
      bench::RealisticEntries(static_cast<size_t>(state.range(0)));
  for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    benchmark::DoNotOptimize(customlist::EncodeListFile(entries));
}
BENCHMARK(BM_EncodeListFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
