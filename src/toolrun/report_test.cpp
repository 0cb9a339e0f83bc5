#include "toolrun/report.h"

#include <gtest/gtest.h>

#include <string>

namespace toolrun {
namespace {

bool SameReport(const Report& one, const Report& other) { return Encode(one) == Encode(other); }

// Each kind reads back as it was written, a name or reason with blanks and any bytes in it too.
TEST(ReportTest, EachKindReadsBackFromItsLine) {
  const struct {
    Report report;
    std::string line;
  } cases[] = {
      {Hello{}, "datutil 1"},
      {Total{300}, "total 300"},
      {Done{0}, "done 0"},
      {Disks{3}, "disks 3"},
      {Written{120, 480, 2, "Neo Geo (1).dat"}, "written 120 480 2 Neo Geo (1).dat"},
      {NotWritten{"no games found in /roms: nothing written"},
       "not-written no games found in /roms: nothing written"},
      {HeldElsewhere{4242, "Neo Geo.dat"}, "held-elsewhere 4242 Neo Geo.dat"},
      {Stopped{}, "stopped"},
      {LogNotWritten{"cannot write datutil.log: Is a directory"},
       "log-not-written cannot write datutil.log: Is a directory"},
      {Written{0, 0, 0, "Łódź.dat"}, "written 0 0 0 Łódź.dat"},
  };
  for (const auto& [report, line] : cases) {
    EXPECT_EQ(Encode(report), line);
    const std::optional<Report> decoded = Decode(line);
    ASSERT_TRUE(decoded) << line;
    EXPECT_TRUE(SameReport(*decoded, report)) << line;
  }
}

// What another side could send: none of it may be taken for a report.
TEST(ReportTest, LinesThatAreNoReportAreNone) {
  for (const char* line : {"",
                           "hello",
                           "datutil",
                           "datutil one",
                           "total",
                           "total -1",
                           "total 3 4",
                           "total 3 ",
                           "done +3",
                           "done 0x3",
                           "done 99999999999999999999",
                           "written 1 2 3",
                           "written 1 2 3 ",
                           "written 1 2 x n.dat",
                           "written -1 2 3 n.dat",
                           "stopped now",
                           "disks",
                           "disks 3 4",
                           "held-elsewhere 12",
                           "held-elsewhere x a.dat",
                           "stopped ",
                           "Total 3",
                           " total 3",
                           "total  3",
                           "not-written"}) {
    EXPECT_FALSE(Decode(line)) << line;
  }
}

}  // namespace
}  // namespace toolrun
