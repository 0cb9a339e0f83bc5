// Runs the benchmarks, then holds the figures they took against DatDesk's targets: one
// line a target, with the figure, what it is compared with, the ratio and the verdict.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "figures.h"
#include "list_folders.h"
#include "platform/application.h"

namespace {

constexpr size_t kSmall = 1000;
constexpr size_t kLarge = 1000000;
// These are the same sizes the benchmarks register, so each lookup below finds a recorded median.
constexpr size_t kSizes[] = {1000, 100000, 1000000};

// Only 1000 and 100000 are told apart; every other count prints as "1M".
const char* SizeName(size_t entries) {
  switch (entries) {
    case 1000:
      return "1k";
    case 100000:
      return "100k";
    default:
      return "1M";
  }
}

std::string Milliseconds(double seconds) {
  char text[32];
  // Below 10 ms three decimals are kept: 0.0042 s prints "4.200 ms", and 0.25 s prints "250.0 ms".
  std::snprintf(text, sizeof text, seconds < 0.01 ? "%.3f ms" : "%.1f ms", seconds * 1000);
  return text;
}

// A floor of zero or less gives a ratio of 0 rather than a division by zero.
double Ratio(double figure, double floor) { return floor > 0 ? figure / floor : 0; }

// Compares a figure with the figure of the same name plus " floor" at the same size. For example,
// "save" at 1M is set against "save floor" at 1M.
void PrintAgainstFloor(const char* what, const std::string& figure, size_t entries, double target) {
  const double taken = bench::Median(figure, entries);
  const double floor = bench::Median(figure + " floor", entries);
  bench::PrintTarget(std::string(what) + " " + SizeName(entries),
                     Milliseconds(taken) + " vs floor " + Milliseconds(floor), Ratio(taken, floor),
                     target);
}

// The sizes differ by a thousandfold, and the time may grow at most tenfold.
void PrintGrowth(const char* what, const std::string& figure) {
  const double large = bench::Median(figure, kLarge);
  const double small = bench::Median(figure, kSmall);
  bench::PrintTarget(std::string(what) + " at 1M vs 1k",
                     Milliseconds(large) + " vs " + Milliseconds(small), Ratio(large, small), 10);
}

// Medians in kB are turned into MB by dividing by 1024, and text bytes by 1048576. The ratio is
// the growth above the empty app per MB of text: peak 300, empty 100 and text 50 give 4.
void PrintPeakMemory(size_t entries, double target) {
  const double empty = bench::Median("open peak kB", 0) / 1024;
  const double peak = bench::Median("open peak kB", entries) / 1024;
  const double text = static_cast<double>(bench::FolderWithList(entries).utf16Bytes) / 1048576;
  char figures[80];
  std::snprintf(figures, sizeof figures, "%.1f MB = empty %.1f + %.1f; text %.1f MB", peak, empty,
                peak - empty, text);
  bench::PrintTarget(std::string("Peak memory, ") + SizeName(entries) + " shown", figures,
                     Ratio(peak - empty, text), target);
}

void PrintTargets() {
  std::printf("\n== targets (medians; memory ratio: above the empty app, per MB of text)\n");
  for (size_t entries : kSizes) {
    // Only 1M is given a target of 2; the smaller sizes are passed 0.
    PrintAgainstFloor("Open editor", "open", entries, entries == kLarge ? 2 : 0);
  }
  // Below 1M both sides are mostly waiting for the disk, the save twice (the file, then the
  // folder that names it), the floor once; the target is held at 1M, where the work shows.
  for (size_t entries : kSizes) {
    PrintAgainstFloor("Save", "save", entries, entries == kLarge ? 2 : 0);
  }
  PrintGrowth("Add", "add");
  PrintGrowth("Update", "update");
  PrintGrowth("Delete", "delete");
  for (size_t entries : kSizes) PrintPeakMemory(entries, entries == kLarge ? 2 : 0);
  const double start = bench::Median("start", 0);
  const double empty = bench::Median("start bare empty", 0);
  const double text = bench::Median("start bare text", 0);
  // Start-up is compared twice: against the empty window with a target of 0, and against the
  // window with text with a target of 1.2.
  bench::PrintTarget("Start-up, chooser",
                     Milliseconds(start) + " vs empty window " + Milliseconds(empty),
                     Ratio(start, empty), 0);
  bench::PrintTarget("Start-up, chooser",
                     Milliseconds(start) + " vs window with text " + Milliseconds(text),
                     Ratio(start, text), 1.2);
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps any platform already set in the environment. Offscreen lets Qt run
  // without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::Application application(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Arguments that benchmark did not recognise end the run with code 2 before anything is
  // measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Reads the medians the benchmarks recorded, so it must come after they have run. The exit code
  // is whatever PrintVerdict returns.
  PrintTargets();
  return bench::PrintVerdict();
}
