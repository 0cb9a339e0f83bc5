/*
 * Tests three things: each report kind round-trips through its line, Encode refuses reports whose
 * line would break or read back otherwise, and Decode refuses malformed lines.
 */
#include "toolrun/report.h"

#include <gtest/gtest.h>

#include <string>

namespace toolrun {
namespace {

// Thirty-two lowercase hex digits, so it passes IsRunId.
constexpr char kRun[] = "0123456789abcdef0123456789abcdef";

// Compares reports by their encoded lines. Two reports that both fail to encode would also match,
// which is why the round-trip test first checks that each report encodes to its line.
bool SameReport(const Report& one, const Report& other) { return Encode(one) == Encode(other); }

// Each kind reads back as it was written, a name or reason with blanks and any bytes in it too.
TEST(ReportTest, EachKindReadsBackFromItsLine) {
  // The prefix "not-written " is 12 bytes, so the last case's line is exactly kLongestLine long,
  // the longest Encode accepts.
  const struct {
    Report report;
    std::string line;
  } cases[] = {
      {Hello{.runId = kRun}, std::string("datutil 2 ") + kRun},
      {Total{300}, "total 300"},
      {Done{0}, "done 0"},
      {Disks{3}, "disks 3"},
      {Written{120, 480, 2, "Neo Geo (1).dat"}, "written 120 480 2 Neo Geo (1).dat"},
      {NotWritten{"no games found in /roms: nothing written"},
       "not-written no games found in /roms: nothing written"},
      {HeldElsewhere{4242, kRun, "Neo Geo.dat"},
       std::string("held-elsewhere 4242 ") + kRun + " Neo Geo.dat"},
      {Stopped{}, "stopped"},
      {LogNotWritten{"cannot write datutil.log: Is a directory"},
       "log-not-written cannot write datutil.log: Is a directory"},
      {Written{0, 0, 0, "Łódź.dat"}, "written 0 0 0 Łódź.dat"},
      {NotWritten{std::string(kLongestLine - 12, 'x')},
       "not-written " + std::string(kLongestLine - 12, 'x')},
  };
  for (const auto& [report, line] : cases) {
    EXPECT_EQ(Encode(report), line);
    const std::optional<Report> decoded = Decode(line);
    // ASSERT_TRUE returns from the test, so one undecodable line skips the remaining cases.
    ASSERT_TRUE(decoded) << line;
    EXPECT_TRUE(SameReport(*decoded, report)) << line;
  }
}

// A report that would reach the other side as another, or as more than one line, is not sent.
TEST(ReportTest, WhatWouldNotReadBackIsNoLine) {
  // Each case fails one check in Encode. Some hit a line break, one hits the length limit at
  // kLongestLine plus 12 bytes, and the rest fail to read back: an empty name, an empty run id or
  // one in capitals.
  const struct {
    const char* what;
    Report report;
  } cases[] = {
      {"a line feed in a reason", NotWritten{"out of memory\nwritten 1 1 0 x.dat"}},
      {"a carriage return in a reason", LogNotWritten{"cannot write datutil.log\r"}},
      {"a line feed in a name", Written{1, 1, 0, "a\nb.dat"}},
      {"a line feed in the held dat's name", HeldElsewhere{12, kRun, "x\n.dat"}},
      {"a line longer than the other side reads", NotWritten{std::string(kLongestLine, 'x')}},
      {"no name", Written{1, 1, 0, ""}},
      {"a negative count", Total{-1}},
      {"no run id", Hello{}},
      {"a run id of capitals", HeldElsewhere{12, "0123456789ABCDEF0123456789ABCDEF", "x.dat"}},
  };
  for (const auto& [what, report] : cases) {
    EXPECT_FALSE(Encode(report)) << what;
  }
}

// What another side could send: none of it may be taken for a report.
TEST(ReportTest, LinesThatAreNoReportAreNone) {
  const std::string run = kRun;
  // Covers these failures: a missing or extra field, a trailing, doubled or leading blank, a
  // capitalised word, and a run id one digit short. It also covers counts that are signed,
  // hexadecimal or beyond long long. "not-written" fails because it has no blank before its
  // reason.
  for (const std::string& line : {std::string(),
                                  std::string("hello"),
                                  std::string("datutil"),
                                  std::string("datutil one"),
                                  std::string("datutil 2"),
                                  "datutil 2 " + run + " more",
                                  "datutil 2 " + run.substr(1),
                                  std::string("total"),
                                  std::string("total -1"),
                                  std::string("total 3 4"),
                                  std::string("total 3 "),
                                  std::string("done +3"),
                                  std::string("done 0x3"),
                                  std::string("done 99999999999999999999"),
                                  std::string("written 1 2 3"),
                                  std::string("written 1 2 3 "),
                                  std::string("written 1 2 x n.dat"),
                                  std::string("written -1 2 3 n.dat"),
                                  std::string("stopped now"),
                                  std::string("disks"),
                                  std::string("disks 3 4"),
                                  std::string("held-elsewhere 12"),
                                  std::string("held-elsewhere 12 a.dat"),
                                  "held-elsewhere 12 " + run,
                                  "held-elsewhere x " + run + " a.dat",
                                  std::string("stopped "),
                                  std::string("Total 3"),
                                  std::string(" total 3"),
                                  std::string("total  3"),
                                  std::string("not-written")}) {
    EXPECT_FALSE(Decode(line)) << line;
  }
}

}  // namespace
}  // namespace toolrun
