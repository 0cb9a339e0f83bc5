#include "generate/run_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace generate {
namespace {

using std::chrono::seconds;

RunReport Taking(const std::vector<std::string>& lines) {
  RunReport report;
  for (const std::string& line : lines) report.take(line);
  return report;
}

TEST(RunningLine, SaysHowFarTheRunHasComeAndOnceItCanTheTimeLeft) {
  const struct {
    std::vector<std::string> lines;
    seconds elapsed;
    std::u16string line;
  } cases[] = {
      {{}, seconds(0), u"Running datutil.exe\u2026"},
      {{"datutil 1"}, seconds(0), u"Scanning\u2026"},
      {{"datutil 1", "total 8"}, seconds(5), u"Scanning: 0 of 8"},
      {{"datutil 1", "total 8", "done 2"}, seconds(1), u"Scanning: 2 of 8"},
      {{"datutil 1", "total 8", "done 2"}, seconds(10), u"Scanning: 2 of 8, about 30 s left"},
      {{"datutil 1", "total 300", "done 100"},
       seconds(60),
       u"Scanning: 100 of 300, about 2 min left"},
      {{"datutil 1", "total 8", "done 8"}, seconds(10), u"Scanning: 8 of 8"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(RunningLine(Taking(test.lines), test.elapsed), test.line);
  }
}

TEST(EndedLine, WordsEachOutcome) {
  const RunEnd ended{.exitStatus = 1, .datName = u"Neo.dat"};
  const struct {
    std::vector<std::string> lines;
    RunEnd end;
    std::u16string line;
  } cases[] = {
      {{"datutil 1", "written 12 40 0 Neo.dat"},
       {.exitStatus = 0},
       u"Written: Neo.dat: 12 games, 40 ROMs"},
      {{"datutil 1", "written 1 1 2 Neo.dat"},
       ended,
       u"Written: Neo.dat: 1 game, 1 ROM; 2 left out (see the log)"},
      {{"datutil 1", "written 1 1 0 Neo.dat", "log-not-written disk full"},
       ended,
       u"Written: Neo.dat: 1 game, 1 ROM; the log was not written: disk full"},
      {{"datutil 1", "not-written another run (process 7) is writing Neo.dat: nothing written"},
       {.exitStatus = 2},
       u"Not written: another run (process 7) is writing Neo.dat"},
      {{"datutil 1", "stopped"}, {.exitStatus = 143}, u"Stopped."},
      // DatDesk's own tool ended before it could say how.
      {{"datutil 1", "total 3"}, {.exitStatus = 134}, u"datutil.exe ended with status 134"},
      {{},
       {.exitStatus = 0, .datChanged = true, .datName = u"Neo.dat"},
       u"Written: Neo.dat (datutil.exe ended with status 0)"},
      {{}, {.exitStatus = 3}, u"datutil.exe ended with status 3"},
      {{},
       {.exitStatus = 143, .terminated = true},
       u"Stopped: datutil.exe may have left files behind."},
  };
  for (const auto& test : cases) EXPECT_EQ(EndedLine(Taking(test.lines), test.end), test.line);
}

}  // namespace
}  // namespace generate
