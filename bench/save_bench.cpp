// Save through the editor's own button, against writing and flushing the same bytes to a
// file in the same folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "customlist/custom_window.h"
#include "customlist/list_file.h"
#include "figures.h"
#include "open_editor.h"
#include "testing/driving.h"

namespace {

using namespace customlist::controls;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void ListSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(9);
  benchmark->Unit(benchmark::kMillisecond);
}

void BM_SaveEditor(benchmark::State& state) {
  const size_t entries = static_cast<size_t>(state.range(0));
  bench::OpenEditor editor(entries);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    const Clock::time_point start = Clock::now();
    platform::driving::Click(editor.form(), kSave);
    bench::Settle();
    const double seconds = SecondsSince(start);
    // A failed save says so in a message box, which the click answers; it must not count.
    if (!platform::driving::TakeShownMessageBoxes().empty()) {
      state.SkipWithError("the save failed");
      break;
    }
    state.SetIterationTime(seconds);
    bench::Record("save", entries, seconds);
  }
}
BENCHMARK(BM_SaveEditor)->Apply(ListSizes);

void WriteAndFlush(const char* path, const std::string& bytes) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      fsync(fd) != 0 || close(fd) != 0) {
    throw std::runtime_error("could not write the floor's file");
  }
}

void BM_SaveFloor(benchmark::State& state) {
  const size_t entries = static_cast<size_t>(state.range(0));
  bench::OpenEditor editor(entries);  // the same folder, and the same memory in use
  std::ifstream file(customlist::kListFileName, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    const Clock::time_point start = Clock::now();
    WriteAndFlush("floor.lst", bytes);
    const double seconds = SecondsSince(start);
    state.SetIterationTime(seconds);
    bench::Record("save floor", entries, seconds);
  }
  unlink("floor.lst");
}
BENCHMARK(BM_SaveFloor)->Apply(ListSizes);

}  // namespace
