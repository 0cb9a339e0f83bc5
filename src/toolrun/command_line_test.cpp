/*
 * Checks the exact text of the tool's command line. Plain values keep a fixed form: every text
 * switch is quoted, while the tool path and source folder stay bare. Blanks, tabs, quotes and
 * backslashes before quotes get just the quoting and escaping that keep each value one argument.
 */
#include "toolrun/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace toolrun {
namespace {

// what names the case in failure output through SCOPED_TRACE. appFolder is joined with '/' and the
// tool's file name to make the tool path.
struct LineCase {
  const char* what;
  std::u16string appFolder;
  std::u16string author;
  std::u16string emulatorName;
  std::u16string description;
  std::u16string sourceFolder;
  std::u16string expected;
};

// Only the built line is compared here; splitting it back into arguments is not checked.
void ExpectLines(const std::vector<LineCase>& cases) {
  for (const LineCase& lineCase : cases) {
    SCOPED_TRACE(lineCase.what);
    EXPECT_EQ(
        CommandLine::ForTool(lineCase.appFolder + u"/" + kToolFileName, lineCase.author,
                             lineCase.emulatorName, lineCase.description, lineCase.sourceFolder)
            .line(),
        lineCase.expected);
  }
}

// Values that already reached the tool intact keep the plain form the tool has always seen.
TEST(ToolCommandLine, KeepsThePlainLineForPlainValues) {
  // The -o value is the emulator name plus .dat, quoted like the other texts, so an empty name
  // still gives ".dat".
  ExpectLines({
      {"typical values", u"/opt/DatDesk", u"Jane", u"MAME", u"Arcade games", u"/home/jane/roms",
       uR"(/opt/DatDesk/datutil.exe -A "Jane" -R "MAME" -F "Arcade games" -o "MAME.dat" /home/jane/roms)"},
      {"empty texts still give their switches", u"/opt/DatDesk", u"", u"", u"", u"/roms",
       uR"(/opt/DatDesk/datutil.exe -A "" -R "" -F "" -o ".dat" /roms)"},
      {"emulator name is both -R and the output name", u"/a", u"x", u"Neo Geo", u"y", u"/r",
       uR"(/a/datutil.exe -A "x" -R "Neo Geo" -F "y" -o "Neo Geo.dat" /r)"},
      {"backslashes not before a quote stay single", uR"(C:\DatDesk)", u"a\\b", u"M\\AME", u"\\d",
       uR"(C:\Roms\NeoGeo)",
       uR"(C:\DatDesk/datutil.exe -A "a\b" -R "M\AME" -F "\d" -o "M\AME.dat" C:\Roms\NeoGeo)"},
      {"bare folder may end in a backslash", u"/a", u"x", u"M", u"y", uR"(C:\)",
       uR"(/a/datutil.exe -A "x" -R "M" -F "y" -o "M.dat" C:\)"},
      {"tab inside a quoted text", u"/a", u"Ja\tne", u"M", u"y", u"/r",
       u"/a/datutil.exe -A \"Ja\tne\" -R \"M\" -F \"y\" -o \"M.dat\" /r"},
      {"non-ASCII", u"/opt/Über", u"Jürgen", u"日本", u"Spiele", u"/roms/é",
       uR"(/opt/Über/datutil.exe -A "Jürgen" -R "日本" -F "Spiele" -o "日本.dat" /roms/é)"},
  });
}

// Backslash runs are doubled only where a quote follows. a\\"b becomes a\\\\\"b: four backslashes
// for the two, plus one to escape the quote. A trailing run is doubled before the closing quote,
// while "M\.dat" keeps its single backslash because a '.' follows it.
TEST(ToolCommandLine, QuotesAndEscapesWhatWouldOtherwiseBreakAnArgument) {
  // A tool path with a blank or tab is only wrapped in quotes, with nothing inside escaped. An
  // empty folder still appears as "" so that it remains an argument.
  ExpectLines({
      {"folder with a blank", u"/a", u"x", u"M", u"y", u"/home/jane/My Roms",
       uR"(/a/datutil.exe -A "x" -R "M" -F "y" -o "M.dat" "/home/jane/My Roms")"},
      {"folder with a blank and a trailing backslash", u"/a", u"x", u"M", u"y", uR"(C:\My Roms\)",
       uR"(/a/datutil.exe -A "x" -R "M" -F "y" -o "M.dat" "C:\My Roms\\")"},
      {"folder with a tab", u"/a", u"x", u"M", u"y", u"/r\ts",
       u"/a/datutil.exe -A \"x\" -R \"M\" -F \"y\" -o \"M.dat\" \"/r\ts\""},
      {"folder with a quote", u"/a", u"x", u"M", u"y", uR"(/r"s)",
       uR"(/a/datutil.exe -A "x" -R "M" -F "y" -o "M.dat" "/r\"s")"},
      {"empty folder", u"/a", u"x", u"M", u"y", u"",
       uR"(/a/datutil.exe -A "x" -R "M" -F "y" -o "M.dat" "")"},
      {"quotes in a text", u"/a", uR"(Jane "JJ" Doe)", u"M", u"y", u"/r",
       uR"(/a/datutil.exe -A "Jane \"JJ\" Doe" -R "M" -F "y" -o "M.dat" /r)"},
      {"backslashes before a quote", u"/a", u"x", u"M", uR"(a\\"b)", u"/r",
       uR"(/a/datutil.exe -A "x" -R "M" -F "a\\\\\"b" -o "M.dat" /r)"},
      {"trailing backslash doubled before the closing quote only", u"/a", u"x", uR"(M\)", uR"(d\\)",
       u"/r", uR"(/a/datutil.exe -A "x" -R "M\\" -F "d\\\\" -o "M\.dat" /r)"},
      {"tool path with a blank", u"/opt/Dat Desk", u"x", u"M", u"y", u"/r",
       uR"("/opt/Dat Desk/datutil.exe" -A "x" -R "M" -F "y" -o "M.dat" /r)"},
      {"tool path with a tab", u"/opt/Dat\tDesk", u"x", u"M", u"y", u"/r",
       u"\"/opt/Dat\tDesk/datutil.exe\" -A \"x\" -R \"M\" -F \"y\" -o \"M.dat\" /r"},
  });
}

}  // namespace
}  // namespace toolrun
