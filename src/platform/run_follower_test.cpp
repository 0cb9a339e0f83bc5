/*
 * Each test follows a run whose process and receiver write into one shared record, then compares
 * that record with the calls and events expected, in their order. The receiver can drop the run
 * from inside a delivery, which is how the tests see that nothing more is delivered afterwards.
 */
#include "platform/run_follower.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

// Notes what the follower does with the process, in the same record as the events it
// delivers, so that the order of the two shows.
class RecordingProcess : public ToolProcess {
 public:
  explicit RecordingProcess(std::vector<std::string>& record) : record_(record) {}

  long long processId() const override { return 42; }
  void writeRequest(std::string_view bytes) override {
    record_.push_back("request " + std::string(bytes));
  }
  void terminate(int exitCode) override {
    record_.push_back("terminate " + std::to_string(exitCode));
  }
  void kill(int exitCode) override { record_.push_back("kill " + std::to_string(exitCode)); }
  void closeChannel() override { record_.emplace_back("close"); }

 private:
  std::vector<std::string>& record_;
};

struct Followed {
  std::vector<std::string> record;
  std::unique_ptr<RunFollower> run;
};

// A run whose receiver notes each event, and drops the run on the report that holds dropOn.
std::unique_ptr<Followed> Follow(const std::string& dropOn = "\n") {
  // Built on the heap, so the address that the receiver's lambdas capture stays the same when the
  // pointer is returned.
  auto followed = std::make_unique<Followed>();
  Followed& f = *followed;
  ToolRunEvents events;
  // Each delivery becomes one record entry with its lines joined in brackets, so the test also
  // sees how lines were grouped into calls.
  events.onReports = [&f, dropOn](const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += "[" + line + "]";
    f.record.push_back("reports " + joined);
    // Lines never hold "\n", so with the default dropOn the run is never dropped.
    if (joined.find(dropOn) != std::string::npos) f.run.reset();
  };
  events.onEnd = [&f](int exitStatus) { f.record.push_back("end " + std::to_string(exitStatus)); };
  f.run = std::make_unique<RunFollower>(std::make_unique<RecordingProcess>(f.record), events);
  return followed;
}

TEST(RunFollowerTest, DeliversLinesThenTheTailThenClosesTheChannelAndEnds) {
  const struct {
    const char* what;
    std::vector<std::string> slices;
    std::string rest;
    std::vector<std::string> record;
  } cases[] = {
      {"lines across slices",
       {"total 2\ndo", "ne 1\n"},
       "",
       {"reports [total 2]", "reports [done 1]", "close", "end 0"}},
      {"a slice without a whole line delivers nothing",
       {"writ", "ing\n"},
       "",
       {"reports [writing]", "close", "end 0"}},
      {"what the channel held at the end, with the unended tail",
       {"total 1\n"},
       "done 1\npart",
       {"reports [total 1]", "reports [done 1][part]", "close", "end 0"}},
      {"no reports at all", {}, "", {"close", "end 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<Followed> followed = Follow();
    // Each report must say that the run still exists, since the default receiver never drops it.
    for (const std::string& slice : c.slices) EXPECT_TRUE(followed->run->report(slice));
    followed->run->end(c.rest, {});
    EXPECT_EQ(followed->record, c.record);
  }
}

TEST(RunFollowerTest, AProcessEndedBySignalEndsWithTheShellsStatus) {
  const std::unique_ptr<Followed> followed = Follow();
  // Only the signal is set: the status comes from the signal, not from the exit code.
  followed->run->end("", {.signal = 15});
  EXPECT_EQ(followed->record, (std::vector<std::string>{"close", "end 143"}));
}

TEST(RunFollowerTest, ADroppedRunDeliversNothingMore) {
  const std::unique_ptr<Followed> inReports = Follow("drop");
  // The run is destroyed inside this report, so report returns false, and inReports holds no run
  // from here on.
  EXPECT_FALSE(inReports->run->report("drop\n"));
  EXPECT_EQ(inReports->record, std::vector<std::string>{"reports [drop]"});

  // Dropped on the last reports, the run neither closes the channel nor ends.
  const std::unique_ptr<Followed> atTheEnd = Follow("drop");
  // end delivers "drop" as the tail, the receiver destroys the run, and end returns before it
  // closes the channel or calls onEnd.
  atTheEnd->run->end("drop", {.exitCode = 3});
  EXPECT_EQ(atTheEnd->record, std::vector<std::string>{"reports [drop]"});
}

TEST(RunFollowerTest, ReachesTheProcessUntilTheRunEnds) {
  const std::unique_ptr<Followed> followed = Follow();
  RunFollower& run = *followed->run;
  EXPECT_EQ(run.processId(), 42);
  run.requestStop();
  run.terminate();
  run.kill();
  run.end("", {.exitCode = 130});
  // After end, these calls no longer reach the process, and the record gains nothing from them.
  run.requestStop();
  run.terminate();
  run.kill();
  // Windows has the process end with the status it is given: DatDesk's, as Task Manager's.
  EXPECT_EQ(followed->record, (std::vector<std::string>{"request stop\n", "terminate 1", "kill 1",
                                                        "close", "end 130"}));
  // The id is still given after the run has ended.
  EXPECT_EQ(run.processId(), 42);
}

}  // namespace
}  // namespace platform
