/*
 * Feeds each case's pieces to one ReportLines, as they would come off a tool's channel, and
 * compares every line it hands out, the tail from finish included, with the lines expected.
 */
#include "platform/report_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolrun/report.h"

namespace platform {
namespace {

std::vector<std::string> LinesOf(const std::vector<std::string>& pieces) {
  ReportLines cutter;
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) {
    for (std::string& line : cutter.add(piece)) lines.push_back(std::move(line));
  }
  // finish gives a line only when bytes came after the last "\n" or the line was cut.
  if (std::optional<std::string> tail = cutter.finish()) lines.push_back(std::move(*tail));
  return lines;
}

TEST(ReportLinesTest, CutsLinesAcrossPiecesAndKeepsTheirLengthBounded) {
  const std::string longest(toolrun::kLongestLine, 'x');
  // Two-byte letters from an odd start: the limit falls inside one.
  std::string letters = "a";
  while (letters.size() <= toolrun::kLongestLine) letters += "\xC5\x82";
  // In the overlong case the first piece already fills the limit, so "yyy" and the rest up to "\n"
  // are dropped, and "next" comes whole.
  const struct {
    const char* what;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
  } cases[] = {
      {"lines in one piece", {"total 3\ndone 1\n"}, {"total 3", "done 1"}},
      {"a line over three pieces", {"do", "ne ", "2\n"}, {"done 2"}},
      {"an empty line", {"\n"}, {""}},
      {"what follows the last end", {"done 1\nwrit"}, {"done 1", "writ"}},
      {"the longest line", {longest + "\n"}, {longest}},
      {"a longer line is cut, its rest dropped", {longest, "yyy", "\nnext\n"}, {longest, "next"}},
      {"a cut falls between letters",
       {letters + "\n"},
       {letters.substr(0, toolrun::kLongestLine - 1)}},
      {"an unended overlong line", {longest + "z"}, {longest}},
  };
  for (const auto& piecesAndLines : cases) {
    SCOPED_TRACE(piecesAndLines.what);
    EXPECT_EQ(LinesOf(piecesAndLines.pieces), piecesAndLines.lines);
  }
}

}  // namespace
}  // namespace platform
