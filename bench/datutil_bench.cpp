// The dat tool's scan, each time in a fresh process as DatDesk starts it, against the least
// any program does with the same archives; then its targets, one line each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "archive_folders.h"
#include "child_process.h"
#include "figures.h"

namespace {

constexpr double kMegabyte = 1024 * 1024;

void ProbeEachIteration(benchmark::State& state, const char* mode,
                        const bench::ArchiveFolder& folder, const std::string& figure) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    const bench::ChildRun run = bench::RunChild({DATUTIL_PROBE_PATH, mode, folder.path});
    double seconds = 0;
    double peakKilobytes = 0;
    double processorSeconds = 0;
    std::istringstream(run.output) >> seconds >> peakKilobytes >> processorSeconds;
    state.SetIterationTime(seconds);
    bench::Record(figure, 0, seconds);
    bench::Record(figure + " peak kB", 0, peakKilobytes);
    bench::Record(figure + " processor", 0, processorSeconds);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(folder.romBytes));
}

void Times(benchmark::internal::Benchmark* benchmark, int iterations) {
  benchmark->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
}

void BM_Scan(benchmark::State& state) {
  ProbeEachIteration(state, "scan", bench::FolderOfArchives(), "scan");
}
BENCHMARK(BM_Scan)->Apply([](auto* b) { Times(b, 5); });

void BM_ScanFloor(benchmark::State& state) {
  ProbeEachIteration(state, "directories", bench::FolderOfArchives(), "scan floor");
}
BENCHMARK(BM_ScanFloor)->Apply([](auto* b) { Times(b, 5); });

void BM_ScanSha1(benchmark::State& state) {
  ProbeEachIteration(state, "scan-x", bench::FolderOfArchives(), "scan -x");
}
BENCHMARK(BM_ScanSha1)->Apply([](auto* b) { Times(b, 3); });

void BM_ScanSha1Floor(benchmark::State& state) {
  ProbeEachIteration(state, "inflate", bench::FolderOfArchives(), "scan -x floor");
}
BENCHMARK(BM_ScanSha1Floor)->Apply([](auto* b) { Times(b, 3); });

void BM_ScanSha1HugeMember(benchmark::State& state) {
  ProbeEachIteration(state, "scan-x", bench::FolderWithHugeMember(), "huge -x");
}
BENCHMARK(BM_ScanSha1HugeMember)->Apply([](auto* b) { Times(b, 1); });

void BM_ScanDeepFolders(benchmark::State& state) {
  ProbeEachIteration(state, "scan", bench::FolderWithDeepRom(), "deep folders");
}
BENCHMARK(BM_ScanDeepFolders)->Apply([](auto* b) { Times(b, 5); });

void BM_ScanFlatFolder(benchmark::State& state) {
  ProbeEachIteration(state, "scan", bench::FolderWithFlatRoms(), "deep folders floor");
}
BENCHMARK(BM_ScanFlatFolder)->Apply([](auto* b) { Times(b, 5); });

void PrintAgainstFloor(const char* what, const std::string& figure, double target) {
  const double taken = bench::Median(figure, 0);
  const double floor = bench::Median(figure + " floor", 0);
  char figures[80];
  std::snprintf(figures, sizeof figures, "%.0f ms vs floor %.0f ms", taken * 1000, floor * 1000);
  bench::PrintTarget(what, figures, floor > 0 ? taken / floor : 0, target);
}

// Shown only: on a machine shared with other work the scan's threads may not get a core
// each, and then the processor time tells whether the work itself grew.
void PrintProcessorTime(const char* what, const std::string& figure) {
  const double taken = bench::Median(figure + " processor", 0);
  const double floor = bench::Median(figure + " floor processor", 0);
  std::printf("%-34s %.0f ms vs floor %.0f ms of processor time: %.2fx\n", what, taken * 1000,
              floor * 1000, floor > 0 ? taken / floor : 0);
}

void PrintPeakMemory(const char* what, const std::string& figure) {
  const double peak = bench::Median(figure + " peak kB", 0) / 1024;
  bench::PrintTarget(what, "peak resident memory", peak, 64, " MB");
}

void PrintTargets() {
  const bench::ArchiveFolder& folder = bench::FolderOfArchives();
  std::printf("\n== dat tool targets (medians) on %zu archives, %.0f MB of ROMs in %.0f MB\n",
              folder.archives, static_cast<double>(folder.romBytes) / kMegabyte,
              static_cast<double>(folder.archiveBytes) / kMegabyte);
  PrintAgainstFloor("Scan, directories only", "scan", 1.5);
  PrintProcessorTime("  (shown only)", "scan");
  PrintAgainstFloor("Scan with -x (SHA-1), all cores", "scan -x", 0.5);
  PrintProcessorTime("  (shown only)", "scan -x");
  PrintPeakMemory("Peak memory, scan", "scan");
  PrintPeakMemory("Peak memory, scan with -x", "scan -x");
  PrintPeakMemory("Peak memory, -x on a 2 GB member", "huge -x");
  // Shown only: each level costs the system more than a file does (opening, listing and
  // closing a folder), so the ratio tells the walk's growth, not a fixed bound.
  const double deep = bench::Median("deep folders", 0);
  const double flat = bench::Median("deep folders floor", 0);
  std::printf("%-34s %.0f ms vs 300 files side by side %.0f ms: %.2fx\n",
              "A ROM 3,000 folders down (shown)", deep * 1000, flat * 1000,
              flat > 0 ? deep / flat : 0);
  PrintProcessorTime("  (shown only)", "deep folders");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTargets();
  return bench::PrintVerdict();
}
