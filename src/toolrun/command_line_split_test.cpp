#include "toolrun/command_line_split.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "toolrun/command_line.h"

namespace toolrun {
namespace {

using Arguments = std::vector<std::u16string>;

struct SplitCase {
  std::u16string line;
  Arguments expected;
};

void ExpectSplits(const std::vector<SplitCase>& cases) {
  for (const SplitCase& splitCase : cases) {
    EXPECT_EQ(SplitCommandLine(splitCase.line), splitCase.expected);
  }
}

// The examples Microsoft documents for parsing C command-line arguments, each after a program
// name, since the first argument follows rules of its own.
TEST(SplitCommandLine, ParsesMicrosoftsDocumentedExamples) {
  ExpectSplits({
      {uR"(p "a b c" d e)", {u"p", u"a b c", u"d", u"e"}},
      {uR"(p "ab\"c" "\\" d)", {u"p", uR"(ab"c)", uR"(\)", u"d"}},
      {uR"(p a\\\b d"e f"g h)", {u"p", uR"(a\\\b)", u"de fg", u"h"}},
      {uR"(p a\\\"b c d)", {u"p", uR"(a\"b)", u"c", u"d"}},
      {uR"(p a\\\\"b c" d e)", {u"p", uR"(a\\b c)", u"d", u"e"}},
      {uR"(p a"b"" c d)", {u"p", uR"(ab" c d)"}},
  });
}

TEST(SplitCommandLine, ProgramNameTakesQuotesButNoEscapes) {
  ExpectSplits({
      {uR"("C:\Program Files\datutil.exe" -A)", {uR"(C:\Program Files\datutil.exe)", u"-A"}},
      {uR"(C:\dir\"x y" z)", {uR"(C:\dir\x y)", u"z"}},
      {uR"(/opt/a\\b x)", {uR"(/opt/a\\b)", u"x"}},
      {uR"("" x)", {u"", u"x"}},
      {uR"("/opt/unterminated x)", {u"/opt/unterminated x"}},
      {u"p", {u"p"}},
  });
}

TEST(SplitCommandLine, SeparatesQuotesAndEscapesTheArgumentsAfterIt) {
  ExpectSplits({
      {u"", {}},
      {u"p  a\t\tb \t ", {u"p", u"a", u"b"}},
      {uR"(p "" "")", {u"p", u"", u""}},
      {uR"(p a""b)", {u"p", u"ab"}},
      // Inside quotes "" is one literal quote and the quotes stay open.
      {uR"(p "a""b c")", {u"p", uR"(a"b c)"}},
      {uR"(p "abc)", {u"p", u"abc"}},
      {uR"(p a\ \\)", {u"p", uR"(a\)", uR"(\\)"}},
      {uR"(p "a\\" b)", {u"p", uR"(a\)", u"b"}},
      {u"p a\nb\rc", {u"p", u"a\nb\rc"}},
      {u"p \"Jürgen 日本\" 😀", {u"p", u"Jürgen 日本", u"😀"}},
  });
}

// Builds values from the characters that have broken command lines before, in runs, so that
// backslash runs meet quotes and the ends of values.
class ValueGenerator {
 public:
  std::u16string value(const std::vector<std::u16string_view>& characters) {
    std::u16string text;
    for (int runs = pick(5); runs > 0; --runs) {
      std::u16string_view character = characters[pick(static_cast<int>(characters.size()))];
      for (int repeats = 1 + pick(3); repeats > 0; --repeats) text += character;
    }
    return text;
  }

 private:
  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

  std::mt19937 random_{20240611};
};

// Every value must reach the tool as exactly one argument, unchanged. The program name knows
// no escapes, so the application folder can hold anything but a quote.
TEST(SplitCommandLine, GivesBackEveryValueOfTheBuiltToolCommandLine) {
  const std::vector<std::u16string_view> folderCharacters = {u" ", u"\t", u"\\", u"a", u"Z",
                                                             u"-", u".",  u"/",  u"é", u"😀"};
  std::vector<std::u16string_view> valueCharacters = folderCharacters;
  valueCharacters.insert(valueCharacters.end(), {u"\"", u"\n"});
  ValueGenerator generator;
  for (int round = 0; round < 3000; ++round) {
    std::u16string appFolder = generator.value(folderCharacters);
    std::u16string author = generator.value(valueCharacters);
    std::u16string name = generator.value(valueCharacters);
    std::u16string description = generator.value(valueCharacters);
    std::u16string folder = generator.value(valueCharacters);
    const std::u16string toolPath = appFolder + u"\\" + kToolFileName;
    const CommandLine call = CommandLine::ForTool(toolPath, author, name, description, folder);
    Arguments expected = {toolPath, u"-A",       author, u"-R",          name,
                          u"-F",    description, u"-o",  name + u".dat", folder};
    ASSERT_EQ(call.arguments(), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace toolrun
