/*
 * Feeds RunReport lines as the tool would write them and checks what it keeps. A protocol-2
 * greeting with a run id must come first, and counts, outcomes and refusals are only taken after
 * it. The cases cover a normal run, the other outcomes, and malformed or out-of-range input that
 * must leave nothing claimed. They also cover which refusals surface and that the first outcome
 * stands.
 */
#include "generate/run_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace generate {
namespace {

constexpr char kRun[] = "0123456789abcdef0123456789abcdef";
// The greeting: the tool's word, protocol version 2 and a 32-character run id.
const std::string kHello = std::string("datutil 2 ") + kRun;

// A fresh report takes the lines in order, as one run's channel would bring them.
RunReport Taking(const std::vector<std::string>& lines) {
  RunReport report;
  for (const std::string& line : lines) report.take(line);
  return report;
}

TEST(RunReport, FollowsTheCountsAndTheOutcome) {
  const RunReport report =
      Taking({kHello, "total 12", "done 3", "done 12", "written 11 40 1 Neo Geo \xC5\x82.dat",
              "datutil 2 ffffffffffffffffffffffffffffffff"});
  EXPECT_TRUE(report.speaksChannel());
  EXPECT_EQ(report.runId(), kRun) << "the first greeting names the run";
  EXPECT_EQ(report.total(), 12);
  EXPECT_EQ(report.done(), 12);
  ASSERT_EQ(report.outcome(), RunReport::Outcome::kWritten);
  EXPECT_EQ(report.written().games, 11);
  EXPECT_EQ(report.written().roms, 40);
  EXPECT_EQ(report.written().leftOut, 1);
  EXPECT_EQ(report.written().datName, u"Neo Geo \u0142.dat");
}

TEST(RunReport, OtherOutcomes) {
  const RunReport notWritten = Taking({kHello, "not-written cannot read /roms: gone"});
  EXPECT_EQ(notWritten.outcome(), RunReport::Outcome::kNotWritten);
  EXPECT_EQ(notWritten.notWrittenWhy(), u"cannot read /roms: gone");

  EXPECT_EQ(Taking({kHello, "stopped"}).outcome(), RunReport::Outcome::kStopped);

  // A log failure after a written outcome is kept, and the outcome stays written.
  const RunReport noLog = Taking({kHello, "written 1 1 0 a.dat", "log-not-written full"});
  EXPECT_EQ(noLog.outcome(), RunReport::Outcome::kWritten);
  EXPECT_EQ(noLog.logNotWrittenWhy(), u"full");
}

// A tool that is not DatDesk's, or one gone wrong, must not make the window claim anything.
TEST(RunReport, PassesOverWhatDoesNotParse) {
  // Each named case must leave no total, no progress, no outcome and no log reason.
  const struct {
    const char* why;
    std::vector<std::string> lines;
  } cases[] = {
      {"no greeting", {"total 5", "written 1 1 0 a.dat"}},
      {"another protocol", {"datutil 3", "written 1 1 0 a.dat"}},
      {"the first version, which named no run",
       {"datutil 1", "total 5", "done 1", "written 1 1 0 a.dat"}},
      {"no run id", {"datutil 2", "total 5", "written 1 1 0 a.dat"}},
      {"counts not numbers", {kHello, "total five", "done -1", "written 1 x 0 a.dat"}},
      {"counts past their range", {kHello, "total 99999999999999999999"}},
      {"counts past any folder",
       {kHello, "total 9223372036854775807", "done 2199023255552",
        "written 1 9223372036854775807 0 a.dat"}},
      {"no name", {kHello, "written 1 1 0 "}},
      {"bytes that are not UTF-8", {kHello, "written 1 1 0 \xFF\xFE.dat", "not-written \xC3"}},
      {"unknown words and binary junk", {kHello, "hello", std::string("\0\x01\x02", 3), ""}},
      {"a log line with no dat", {kHello, "log-not-written disk full"}},
  };
  // In "counts past any folder", done 2199023255552 is 2^41, above the 2^40 ceiling, so it is
  // dropped even though it parses.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.why);
    const RunReport report = Taking(test.lines);
    EXPECT_FALSE(report.total().has_value());
    EXPECT_EQ(report.done(), 0);
    EXPECT_EQ(report.outcome(), RunReport::Outcome::kNone);
    EXPECT_TRUE(report.logNotWrittenWhy().empty());
  }
}

// The refusal comes typed before the reason: the reason's words are for people.
TEST(RunReport, TellsWhichRunHeldTheDat) {
  // The reason text names a process and a dat, but only the typed held-elsewhere line may yield a
  // refusal.
  const std::string why = "not-written another run (process 4242) is writing Neo Geo.dat: x";
  const std::string held = std::string("held-elsewhere 4242 ") + kRun;
  const struct {
    std::vector<std::string> lines;
    std::optional<RunReport::Refusal> refusal;
  } cases[] = {
      {{held + " Neo Geo.dat", why}, RunReport::Refusal{kRun, u"Neo Geo.dat"}},
      {{held + " a) is writing b.dat", why}, RunReport::Refusal{kRun, u"a) is writing b.dat"}},
      {{why}, std::nullopt},
      {{held + " Neo Geo.dat", "stopped"}, std::nullopt},
      {{"held-elsewhere 4242 Neo Geo.dat", why}, std::nullopt},
      {{held + " ", why}, std::nullopt},
  };
  // A dat name that contains the reason's own words is kept whole. No held line, or a stop in
  // place of not-written, gives no refusal. A held line without a run id, or with an empty name,
  // is dropped.
  for (const auto& test : cases) {
    std::vector<std::string> lines{kHello};
    lines.insert(lines.end(), test.lines.begin(), test.lines.end());
    // refusal() answers only when the outcome is not-written, so a held line alone is not enough.
    const std::optional<RunReport::Refusal> refusal = Taking(lines).refusal();
    SCOPED_TRACE(test.lines.front());
    ASSERT_EQ(refusal.has_value(), test.refusal.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->runId, test.refusal->runId);
    EXPECT_EQ(refusal->datName, test.refusal->datName);
  }
}

TEST(RunReport, KeepsTheFirstOutcome) {
  // After "stopped", neither a written outcome nor further progress is taken, so done stays 0.
  const RunReport report = Taking({kHello, "stopped", "written 1 1 0 a.dat", "done 7"});
  EXPECT_EQ(report.outcome(), RunReport::Outcome::kStopped);
  EXPECT_EQ(report.done(), 0);
}

}  // namespace
}  // namespace generate
