// The dat tool's scan, each time in a fresh process as DatDesk starts it, against the least
// any program does with the same archives; then its targets, one line each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archive_folders.h"
#include "child_process.h"
#include "datutil/hash_cache.h"
#include "datutil/hash_cache_file.h"
#include "figures.h"
#include "testing/temp_folder.h"

namespace {

constexpr double kMegabyte = 1024 * 1024;

// Drops the system's page cache, so that the next run reads the archives from the disk. Only
// root may; false otherwise.
bool DropPageCache() {
  ::sync();
  std::ofstream drop("/proc/sys/vm/drop_caches");
  drop << "3\n" << std::flush;
  return drop.good();
}

enum class Cache { kWarm, kDropped };

// A hash cache folder of the benchmark's own, never the user's; empty until a run writes it.
std::string HashCacheFolder(const std::string& name) {
  static const platform::TempFolder folder;
  return folder.file(name);
}

// What one run of the probe measured.
struct ProbeRun {
  double seconds = 0;
  double peakKilobytes = 0;
  double processorSeconds = 0;
};

// hashCache: the folder of the hash cache the run reads and writes, if any.
ProbeRun Probe(const char* mode, const std::string& folder, const std::string& hashCache = "") {
  std::vector<std::string> arguments = {DATUTIL_PROBE_PATH, mode, folder};
  if (!hashCache.empty()) arguments.push_back(hashCache);
  ProbeRun run;
  std::istringstream(bench::RunChild(arguments).output) >> run.seconds >> run.peakKilobytes >>
      run.processorSeconds;
  return run;
}

void RecordRun(const std::string& figure, const ProbeRun& run) {
  bench::Record(figure, 0, run.seconds);
  bench::Record(figure + " peak kB", 0, run.peakKilobytes);
  bench::Record(figure + " processor", 0, run.processorSeconds);
}

// The first run, which reads everything and writes the hash cache, timed once as figure. A
// file changed within the racy margin of a scan's start is not recorded, so a folder just made
// ages first.
void RunFirst(const char* mode, const bench::ArchiveFolder& folder, const std::string& cache,
              const std::string& figure) {
  std::filesystem::remove_all(cache);
  std::this_thread::sleep_for(datutil::kRacyMargin + std::chrono::seconds(1));
  RecordRun(figure, Probe(mode, folder.path, cache));
}

void ProbeEachIteration(benchmark::State& state, const char* mode,
                        const bench::ArchiveFolder& folder, const std::string& figure,
                        Cache cache = Cache::kWarm, const std::string& hashCache = "") {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    if (cache == Cache::kDropped && !DropPageCache()) {
      state.SkipWithError("skipped: dropping the page cache needs root");
      break;
    }
    // A folder just made may still be being written out, which would slow a warm run and
    // make its reads wait.
    if (cache == Cache::kWarm) ::sync();
    const ProbeRun run = Probe(mode, folder.path, hashCache);
    state.SetIterationTime(run.seconds);
    RecordRun(figure, run);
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

void BM_ScanSmallArchives(benchmark::State& state) {
  const bench::ArchiveFolder& folder = bench::FolderOfSmallArchives();
  bench::Record("small roms", 0, static_cast<double>(folder.roms));
  ProbeEachIteration(state, "scan", folder, "small scan");
}
BENCHMARK(BM_ScanSmallArchives)->Apply([](auto* b) { Times(b, 3); });

void BM_ScanSmallArchivesFloor(benchmark::State& state) {
  ProbeEachIteration(state, "directories", bench::FolderOfSmallArchives(), "small scan floor");
}
BENCHMARK(BM_ScanSmallArchivesFloor)->Apply([](auto* b) { Times(b, 3); });

void BM_ScanSmallArchivesCold(benchmark::State& state) {
  ProbeEachIteration(state, "scan", bench::FolderOfSmallArchives(), "cold scan", Cache::kDropped);
}
BENCHMARK(BM_ScanSmallArchivesCold)->Apply([](auto* b) { Times(b, 3); });

void BM_ScanSmallArchivesColdFloor(benchmark::State& state) {
  ProbeEachIteration(state, "directories", bench::FolderOfSmallArchives(), "cold scan floor",
                     Cache::kDropped);
}
BENCHMARK(BM_ScanSmallArchivesColdFloor)->Apply([](auto* b) { Times(b, 3); });

// 7z archives, against 7-Zip's own test of them on one thread: the least that decodes them.
void BM_ScanSevenZip(benchmark::State& state) {
  ProbeEachIteration(state, "scan", bench::FolderOfSevenZipArchives(), "7z scan");
}
BENCHMARK(BM_ScanSevenZip)->Apply([](auto* b) { Times(b, 5); });

void BM_ScanSevenZipSha1(benchmark::State& state) {
  ProbeEachIteration(state, "scan-x", bench::FolderOfSevenZipArchives(), "7z scan -x");
}
BENCHMARK(BM_ScanSevenZipSha1)->Apply([](auto* b) { Times(b, 3); });

void BM_SevenZipTest(benchmark::State& state) {
  const bench::ArchiveFolder& folder = bench::FolderOfSevenZipArchives();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    ::sync();
    const bench::ChildRun run =
        bench::RunChild({SEVEN_ZIP_PATH, "t", "-mmt=1", "-bd", "-bso0", folder.path + "/*.7z"});
    state.SetIterationTime(run.seconds);
    bench::Record("7z test", 0, run.seconds);
  }
}
BENCHMARK(BM_SevenZipTest)->Apply([](auto* b) { Times(b, 3); });

// A hostile 7z archive, against 7-Zip's own test of it: the memory its header takes.
void BM_ScanSevenZipManyEmptyFiles(benchmark::State& state) {
  const bench::ArchiveFolder& folder = bench::FolderWithManyEmptyFiles();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    const ProbeRun run = Probe("hostile", folder.path);
    state.SetIterationTime(run.seconds);
    RecordRun("7z empty files", run);
    const bench::ChildRun test =
        bench::RunChild({SEVEN_ZIP_PATH, "t", "-bd", "-bso0", folder.path + "/empty files.7z"});
    bench::Record("7z empty files 7z test peak kB", 0, test.peakKilobytes);
  }
}
BENCHMARK(BM_ScanSevenZipManyEmptyFiles)->Apply([](auto* b) { Times(b, 1); });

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

// The first run with the hash cache, which records what it reads and writes the cache: what
// recording costs, against the same scan without the cache. The folder has aged by now.
void BM_ScanSha1First(benchmark::State& state) {
  const std::string cache = HashCacheFolder("archives first");
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    std::filesystem::remove_all(cache);
    ::sync();
    const ProbeRun run = Probe("scan-x", bench::FolderOfArchives().path, cache);
    state.SetIterationTime(run.seconds);
    bench::Record("scan -x writing the cache", 0, run.seconds);
  }
}
BENCHMARK(BM_ScanSha1First)->Apply([](auto* b) { Times(b, 3); });

// The second runs, from the hash cache the first wrote: figure + " first", then figure +
// " again" for each run that follows it.
void ScanAgain(benchmark::State& state, const char* mode, const bench::ArchiveFolder& folder,
               const std::string& figure) {
  const std::string cache = HashCacheFolder(figure);
  RunFirst(mode, folder, cache, figure + " first");
  ProbeEachIteration(state, mode, folder, figure + " again", Cache::kWarm, cache);
}

void BM_ScanSha1Again(benchmark::State& state) {
  ScanAgain(state, "scan-x", bench::FolderOfArchives(), "scan -x");
}
BENCHMARK(BM_ScanSha1Again)->Apply([](auto* b) { Times(b, 5); });

// The first run reads 32 GB of zeros from memory, without -x: with SHA-1 it would take
// minutes, and the second run does the same either way.
void BM_ScanDiscImagesAgain(benchmark::State& state) {
  ScanAgain(state, "scan", bench::FolderOfDiscImages(), "discs");
}
BENCHMARK(BM_ScanDiscImagesAgain)->Apply([](auto* b) { Times(b, 5); });

// Without -x an archive's directory is read each time, so the cache holds nothing of these
// archives: a second cold scan must cost no more than the first. The two alternate, so that
// other work on the machine weighs on both alike.
void BM_ScanSmallArchivesColdTwice(benchmark::State& state) {
  const std::string cache = HashCacheFolder("small");
  const bench::ArchiveFolder& folder = bench::FolderOfSmallArchives();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    std::filesystem::remove_all(cache);
    double seconds = 0;
    for (const char* figure : {"cold scan first", "cold scan again"}) {
      if (!DropPageCache()) {
        state.SkipWithError("skipped: dropping the page cache needs root");
        return;
      }
      const ProbeRun run = Probe("scan", folder.path, cache);
      RecordRun(figure, run);
      seconds += run.seconds;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_ScanSmallArchivesColdTwice)->Apply([](auto* b) { Times(b, 5); });

// A cache as full as its bound lets it be, of source's folder files: 64 MB that a scan of any
// other folder must not read, and that a folder which shrank to a few files must not read
// again after its first run.
void FillWithFullCache(const std::string& cacheFolder, const std::string& source) {
  const auto now = datutil::HashCache::Clock::now();
  const std::int64_t dayAgo = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  (now - std::chrono::hours(24)).time_since_epoch())
                                  .count();
  datutil::HashCache cache(now, datutil::kRacyMargin);
  constexpr std::size_t kEntryBytes = 48 + 1 + 1 + 8 + 4 + 1;  // a folder file without -x
  for (std::uint64_t inode = 0; inode < (datutil::kMaxHashCacheBytes - 32) / kEntryBytes; ++inode) {
    cache.recordFile(
        {.volume = 1, .id = {inode, 0}, .size = 1, .modified = dayAgo, .changed = dayAgo},
        datutil::ExtraDigest::kNone, {static_cast<std::uint32_t>(inode), ""});
  }
  std::filesystem::create_directories(cacheFolder);
  std::ofstream(datutil::HashCacheFileIn(cacheFolder, source), std::ios::binary) << cache.bytes();
}

// Five ROMs scanned again, beside a full cache of another folder, after a full cache of their
// own folder when it held a million files, and beside none: the three alternate, so that other
// work on the machine weighs on all alike. A first run each, once the ROMs have aged past the
// racy margin, gives each the five ROMs' own cache.
void BM_ScanBesideAFullCache(benchmark::State& state) {
  const bench::ArchiveFolder& folder = bench::FolderOfFiveRoms();
  const std::string empty = HashCacheFolder("beside an empty cache");
  const std::string full = HashCacheFolder("beside a full cache");
  const std::string shrunk = HashCacheFolder("after a full cache");
  FillWithFullCache(full, "/another/source");
  FillWithFullCache(shrunk, folder.path);
  std::this_thread::sleep_for(datutil::kRacyMargin + std::chrono::seconds(1));
  for (const std::string& cache : {empty, full, shrunk}) Probe("scan", folder.path, cache);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    double seconds = 0;
    for (const auto& [figure, cache] : {std::pair{"five roms beside an empty cache", empty},
                                        std::pair{"five roms beside a full cache", full},
                                        std::pair{"five roms after a full cache", shrunk}}) {
      ::sync();
      const ProbeRun run = Probe("scan", folder.path, cache);
      RecordRun(figure, run);
      seconds += run.seconds;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_ScanBesideAFullCache)->Apply([](auto* b) { Times(b, 7); });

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

void PrintAgainstSevenZipTest(const char* what, const std::string& figure, double target) {
  const double taken = bench::Median(figure, 0);
  const double floor = bench::Median("7z test", 0);
  char figures[80];
  std::snprintf(figures, sizeof figures, "%.0f ms vs 7zz t -mmt=1 %.0f ms", taken * 1000,
                floor * 1000);
  bench::PrintTarget(what, figures, floor > 0 ? taken / floor : 0, target);
}

// 7-Zip's own decoder on one thread is the floor; the tool has two cores.
void PrintSevenZip() {
  const bench::ArchiveFolder& folder = bench::FolderOfSevenZipArchives();
  std::printf("\n== on %zu 7z archives, %.1f MB of ROMs in %.1f MB\n", folder.archives,
              static_cast<double>(folder.romBytes) / kMegabyte,
              static_cast<double>(folder.archiveBytes) / kMegabyte);
  PrintAgainstSevenZipTest("7z scan with -x (SHA-1)", "7z scan -x", 0.75);
  PrintAgainstSevenZipTest("7z scan, headers only", "7z scan", 0.1);
  PrintPeakMemory("Peak memory, 7z scan with -x", "7z scan -x");
  const double peak = bench::Median("7z empty files peak kB", 0) / 1024;
  const double floor = bench::Median("7z empty files 7z test peak kB", 0) / 1024;
  char figures[80];
  std::snprintf(figures, sizeof figures, "%.0f MB vs 7zz t %.0f MB", peak, floor);
  bench::PrintTarget("Peak memory, 16.7M empty files", figures, floor > 0 ? peak / floor : 0, 1);
}

// Generate pressed again on an unchanged folder: the hash cache serves what the first run read.
void PrintSecondRuns() {
  std::printf("\n== second runs, from the hash cache the first wrote\n");
  const double again = bench::Median("scan -x again", 0);
  const double floor = bench::Median("scan -x floor", 0);
  char figures[80];
  std::snprintf(figures, sizeof figures, "%.0f ms vs floor %.0f ms (first %.0f ms)", again * 1000,
                floor * 1000, bench::Median("scan -x first", 0) * 1000);
  bench::PrintTarget("Second scan with -x, against the floor", figures,
                     floor > 0 ? again / floor : 0, 0.05);
  const double writing = bench::Median("scan -x writing the cache", 0);
  const double without = bench::Median("scan -x", 0);
  std::printf("%-34s %.0f ms vs %.0f ms without the cache: %.2fx\n",
              "First scan with -x, writing (shown)", writing * 1000, without * 1000,
              without > 0 ? writing / without : 0);
  PrintPeakMemory("Peak memory, first scan with -x", "scan -x first");
  PrintPeakMemory("Peak memory, second scan with -x", "scan -x again");
  const double full = bench::Median("five roms beside a full cache", 0);
  const double empty = bench::Median("five roms beside an empty cache", 0);
  std::snprintf(figures, sizeof figures, "%.1f ms vs %.1f ms beside an empty one", full * 1000,
                empty * 1000);
  bench::PrintAddedAtMost("Five ROMs beside a full 64 MB cache", figures, full - empty, 0.1, " s");
  const double fullPeak = bench::Median("five roms beside a full cache peak kB", 0) / 1024;
  const double emptyPeak = bench::Median("five roms beside an empty cache peak kB", 0) / 1024;
  std::snprintf(figures, sizeof figures, "peak %.1f MB vs %.1f MB beside an empty one", fullPeak,
                emptyPeak);
  bench::PrintAddedAtMost("  its memory", figures, fullPeak - emptyPeak, 16, " MB");
  const double shrunk = bench::Median("five roms after a full cache", 0);
  std::snprintf(figures, sizeof figures, "%.1f ms vs %.1f ms after an empty one", shrunk * 1000,
                empty * 1000);
  bench::PrintAddedAtMost("Five ROMs after a full 64 MB cache", figures, shrunk - empty, 0.1, " s");
  const double shrunkPeak = bench::Median("five roms after a full cache peak kB", 0) / 1024;
  std::snprintf(figures, sizeof figures, "peak %.1f MB vs %.1f MB after an empty one", shrunkPeak,
                emptyPeak);
  bench::PrintAddedAtMost("  its memory", figures, shrunkPeak - emptyPeak, 16, " MB");
  const double discs = bench::Median("discs again", 0);
  std::snprintf(figures, sizeof figures, "%.0f ms for 32 GB (first %.1f s)", discs * 1000,
                bench::Median("discs first", 0));
  bench::PrintTarget("Second scan of disc images", figures, discs, 1, " s");
  if (bench::Median("cold scan again", 0) == 0 || bench::Median("cold scan first", 0) == 0) {
    std::printf("%-34s skipped: dropping the page cache needs root\n", "Second cold scan");
    return;
  }
  const double cold = bench::Median("cold scan again", 0);
  const double first = bench::Median("cold scan first", 0);
  std::snprintf(figures, sizeof figures, "%.0f ms vs first %.0f ms", cold * 1000, first * 1000);
  bench::PrintTarget("Second cold scan of 100,000 archives", figures, first > 0 ? cold / first : 0,
                     1);
  const double roms = static_cast<double>(bench::FolderOfSmallArchives().roms);
  bench::PrintTarget("Peak memory a ROM, second cold scan", "peak resident memory / ROMs",
                     bench::Median("cold scan again peak kB", 0) * 1024 / roms, 400, " B");
}

// The folder of 100,000 small archives, where the disk rather than the processor limits a cold
// scan, and memory grows with the number of ROMs.
void PrintSmallArchives() {
  const double roms = bench::Median("small roms", 0);
  if (roms == 0) return;
  std::printf("\n== on 100,000 small archives, %.0f ROMs\n", roms);
  PrintAgainstFloor("Scan, directories only, warm (shown)", "small scan", 0);
  if (bench::Median("cold scan", 0) == 0 || bench::Median("cold scan floor", 0) == 0) {
    std::printf("%-34s skipped: dropping the page cache needs root\n", "Scan, cold page cache");
  } else {
    PrintAgainstFloor("Scan, cold page cache", "cold scan", 0.45);
  }
  const double bytesPerRom = bench::Median("small scan peak kB", 0) * 1024 / roms;
  bench::PrintTarget("Peak memory a ROM, scan", "peak resident memory / ROMs", bytesPerRom, 400,
                     " B");
}

void PrintTargets() {
  const bench::ArchiveFolder& folder = bench::FolderOfArchives();
  std::printf("\n== dat tool targets (medians) on %zu archives, %.0f MB of ROMs in %.0f MB\n",
              folder.archives, static_cast<double>(folder.romBytes) / kMegabyte,
              static_cast<double>(folder.archiveBytes) / kMegabyte);
  PrintAgainstFloor("Scan, directories only", "scan", 1.5);
  PrintProcessorTime("  (shown only)", "scan");
  PrintAgainstFloor("Scan with -x (SHA-1), all cores", "scan -x", 0.3);
  PrintProcessorTime("  (shown only)", "scan -x");
  PrintPeakMemory("Peak memory, scan", "scan");
  PrintPeakMemory("Peak memory, scan with -x", "scan -x");
  PrintPeakMemory("Peak memory, -x on a 2 GB member", "huge -x");
  PrintSevenZip();
  PrintSecondRuns();
  PrintSmallArchives();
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
  // The probes' caches take a file two seconds old as settled, as the tests' do, so that a
  // folder just made need not wait the minute a write through a mapping may take to show.
  setenv("DATDESK_TEST_RACY_MARGIN", "2", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTargets();
  return bench::PrintVerdict();
}
