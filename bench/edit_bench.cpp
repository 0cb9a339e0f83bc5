// One add, update or delete through the editor's own handlers, timed until the window has
// laid out and repainted what changed. Each keeps the list at its size for the next one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "customlist/custom_window.h"
#include "figures.h"
#include "open_editor.h"
#include "testing/driving.h"

namespace {

using namespace customlist::controls;

namespace driving = platform::driving;
using Clock = std::chrono::steady_clock;

// Each step gets the form; before receives the middle index to pick an item and after receives the
// last index to undo the timed step. An empty before or after is skipped.
struct Operation {
  std::function<void(platform::Form&, int middle)> before;
  std::function<void(platform::Form&)> timed;
  std::function<void(platform::Form&, int last)> after;
};

// The library's own timer is paused for the whole iteration, and the wall time between the two
// Settle calls around timed is handed over with SetIterationTime. Settling after before keeps its
// layout and repaint out of the figure, and settling after timed keeps that operation's own
// repaint in it.
void TimeOperation(benchmark::State& state, const char* figure, const Operation& operation) {
  const size_t entries = static_cast<size_t>(state.range(0));
  bench::OpenEditor editor(entries);
  const int middle = static_cast<int>(entries / 2);
  // With 1000 entries the added row has index 1000, the one BM_Add's after step selects.
  const int last = static_cast<int>(entries);  // once one more is in the list
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop idiom
    state.PauseTiming();
    if (operation.before) operation.before(editor.form(), middle);
    bench::Settle();
    const Clock::time_point start = Clock::now();
    operation.timed(editor.form());
    bench::Settle();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (operation.after) operation.after(editor.form(), last);
    bench::Settle();
    state.SetIterationTime(seconds);
    bench::Record(figure, entries, seconds);
    state.ResumeTiming();
  }
}

void ClickAdd(platform::Form& form) { driving::Click(form, kAdd); }

void BM_Add(benchmark::State& state) {
  // The after step selects the row just added and deletes it, untimed, so the next iteration
  // starts with the same count.
  TimeOperation(state, "add", {{}, ClickAdd, [](platform::Form& form, int last) {
                                 driving::ClickItem(form, kUserDat, last);
                                 driving::Click(form, kDelete);
                               }});
}

// The middle item is double-clicked untimed, then the same click on kAdd as in BM_Add is timed;
// unlike BM_Add, no after step follows.
void BM_Update(benchmark::State& state) {
  TimeOperation(
      state, "update",
      {[](platform::Form& form, int middle) { driving::DoubleClickItem(form, kUserDat, middle); },
       ClickAdd,
       {}});
}

// The middle item is selected untimed and only the delete is timed; the untimed add afterwards
// brings the list back to its size, so after ignores its index.
void BM_Delete(benchmark::State& state) {
  TimeOperation(
      state, "delete",
      {[](platform::Form& form, int middle) { driving::ClickItem(form, kUserDat, middle); },
       [](platform::Form& form) { driving::Click(form, kDelete); },
       [](platform::Form& form, int) { ClickAdd(form); }});
}

// Runs 100 iterations at 1000, 100000 and 1000000 entries; with manual time the reported figures
// are the SetIterationTime values, shown in microseconds.
void EditSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1000)->Arg(100000)->Arg(1000000)->UseManualTime()->Iterations(100);
  benchmark->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Add)->Apply(EditSizes);
BENCHMARK(BM_Update)->Apply(EditSizes);
BENCHMARK(BM_Delete)->Apply(EditSizes);

}  // namespace
