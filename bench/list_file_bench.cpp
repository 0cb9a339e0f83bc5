// How long the list file takes to turn into entries and back, for lists of realistic games.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "customlist/list_file.h"
#include "customlist/list_record.h"

namespace {

std::vector<std::u16string> RealisticEntries(int64_t count) {
  static const char16_t* const kMakers[] = {u"Namco", u"Capcom", u"S\u00e9ga", u"Konami"};
  std::vector<std::u16string> entries;
  entries.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const std::u16string rom = u"game" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    entries.push_back(customlist::EncodeListRecord(
        {rom, u"A Game Of Some Length \u2013 Part " + rom, u"1990", kMakers[i % 4], rom, u"Custom",
         u"Platform / Shooter", u"0.1"}));
  }
  return entries;
}

void BM_DecodeListFile(benchmark::State& state) {
  const std::string bytes = customlist::EncodeListFile(RealisticEntries(state.range(0)));
  for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    benchmark::DoNotOptimize(customlist::DecodeListFile(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeListFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EncodeListFile(benchmark::State& state) {
  const std::vector<std::u16string> entries = RealisticEntries(state.range(0));
  for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    benchmark::DoNotOptimize(customlist::EncodeListFile(entries));
}
BENCHMARK(BM_EncodeListFile)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
