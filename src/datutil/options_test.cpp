/*
 * Checks ParseArguments on value forms, defaults, "--", every format name, the digest switches,
 * help and version precedence, refusal messages, output names under the system's rules, and
 * command lines built by toolrun::CommandLine::ForTool. Most checks go through Parsed, which fails
 * the test unless the outcome is kRun.
 */
#include "datutil/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolrun/command_line.h"
#include "toolrun/file_names.h"

namespace datutil {
namespace {

using Arguments = std::vector<std::string>;
using Outcome = ParsedArguments::Outcome;

// EXPECT rather than ASSERT: the options are returned even on failure, so the caller's checks
// still run and print.
Options Parsed(const Arguments& arguments) {
  const ParsedArguments parsed = ParseArguments(arguments);
  EXPECT_EQ(parsed.outcome, Outcome::kRun) << parsed.error;
  return parsed.options;
}

// Each header switch appears once, in the fields' order, so expected[field] lines up with
// kHeaderSwitches. "-dash" after -R shows that a value starting with a dash is taken, "" after -F
// an empty value, and "-Cc" a glued one.
TEST(ParseArguments, TakesValuesGluedOrAsTheNextArgumentWhateverTheyHold) {
  const Options options =
      Parsed({"-oout.dat", "-f", "xml",  "-R",    "-dash", "-F", "",    "-Cc", "-V",
              "1.0",       "-T", "2026", "-A",    "a b",   "-E", "e",   "-H",  "h",
              "-U",        "u",  "-O",   "\"q\"", "-x",    "-m", "roms"});
  EXPECT_EQ(options.output, "out.dat");
  EXPECT_EQ(options.format, DatFormat::kLogiqxXml);
  EXPECT_EQ(options.extraDigest, ExtraDigest::kMd5);
  EXPECT_EQ(options.source, "roms");
  const std::vector<std::string> expected = {"-dash", "",  "c", "1.0", "2026",
                                             "a b",   "e", "h", "u",   "\"q\""};
  // ASSERT stops the loop before an unset field is dereferenced.
  for (std::size_t field = 0; field < kHeaderFieldCount; ++field) {
    ASSERT_TRUE(options.header.fields[field]) << kHeaderFieldNames[field];
    EXPECT_EQ(*options.header.fields[field], expected[field]) << kHeaderFieldNames[field];
  }
}

// A lone source leaves every default, with no header field set.
TEST(ParseArguments, DefaultsToListInfoIntoDatutilDatWithoutHeaderOrExtraDigest) {
  const Options options = Parsed({"roms"});
  EXPECT_EQ(options.output, "datutil.dat");
  EXPECT_EQ(options.format, DatFormat::kListInfo);
  EXPECT_EQ(options.extraDigest, ExtraDigest::kNone);
  EXPECT_FALSE(options.header.anyGiven());
}

TEST(ParseArguments, TakesWhatFollowsTwoDashesAsTheSource) {
  // A flag may come before "--", and the source after it may start with a dash.
  EXPECT_EQ(Parsed({"-x", "--", "-roms"}).source, "-roms");
  // Only the first "--" ends the switches; the second is the source.
  EXPECT_EQ(Parsed({"--", "--"}).source, "--");
  // Here "--" is the value of -o, not the end of the switches.
  EXPECT_EQ(Parsed({"-o", "--", "roms"}).output, "--");
}

TEST(ParseArguments, KnowsEveryNameOfBothFormatsAndTheDigestSwitches) {
  for (const char* name : {"listinfo", "li", "cmpro", "clrmamepro"}) {
    EXPECT_EQ(Parsed({"-f", name, "r"}).format, DatFormat::kListInfo) << name;
  }
  for (const char* name : {"genericxml", "generic", "gx", "xml"}) {
    EXPECT_EQ(Parsed({"-f", name, "r"}).format, DatFormat::kLogiqxXml) << name;
  }
  EXPECT_EQ(Parsed({"-x", "r"}).extraDigest, ExtraDigest::kSha1);
  // -m before -x still gives MD5, since the two are combined after the walk.
  EXPECT_EQ(Parsed({"-m", "-x", "r"}).extraDigest, ExtraDigest::kMd5);
  // -m without -x adds no digest.
  EXPECT_EQ(Parsed({"-m", "r"}).extraDigest, ExtraDigest::kNone);
}

// Help or version wins even after -x, and the source after it is never checked.
TEST(ParseArguments, ShowsUsageForEachHelpSwitchAndTheVersionForItsOwn) {
  for (const char* help : {"-?", "-h", "--help"}) {
    EXPECT_EQ(ParseArguments({help}).outcome, Outcome::kShowUsage) << help;
    EXPECT_EQ(ParseArguments({"-x", help, "roms"}).outcome, Outcome::kShowUsage) << help;
  }
  EXPECT_EQ(ParseArguments({"--version"}).outcome, Outcome::kShowVersion);
  EXPECT_EQ(ParseArguments({"-x", "--version", "roms"}).outcome, Outcome::kShowVersion);
}

TEST(ParseArguments, RefusesWithOneLineNamingWhatIsWrong) {
  const struct {
    Arguments arguments;
    std::string named;
  } cases[] = {
      {{}, "no source folder"},
      {{"-x"}, "no source folder"},
      {{"-o", "out.dat"}, "no source folder"},
      {{"-r", "roms"}, "'-r'"},  // switches are case-sensitive
      {{"-X", "roms"}, "'-X'"},
      {{"-xm", "roms"}, "'-xm'"},
      {{"--output", "roms"}, "'--output'"},
      {{"-f", "json", "roms"}, "'json'"},
      {{"-fXML", "roms"}, "'XML'"},
      {{"-o", "", "roms"}, "-o"},
      {{"-R"}, "-R needs a value"},
      {{"roms", "-x"}, "'roms'"},
      {{"roms", "more"}, "'roms'"},
      {{"-o", "a\nb.dat", "roms"}, "control character"},
      {{"-oa\x7f.dat", "roms"}, "control character"},
      {{"--"}, "-- needs the source folder"},
      {{"--", "-x", "roms"}, "'-x'"},
  };
  // Each refusal must be kError, contain the named text, and stay on one line.
  for (const auto& refused : cases) {
    const ParsedArguments parsed = ParseArguments(refused.arguments);
    EXPECT_EQ(parsed.outcome, Outcome::kError) << refused.named;
    EXPECT_NE(parsed.error.find(refused.named), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
  }
}

// The rule is the one DatDesk's window keeps (toolrun/file_names.h): a name that Windows would
// write elsewhere, or under another name, is refused there, and taken on Linux.
TEST(ParseArguments, TakesAnOutputThatTheSystemWritesUnderItsName) {
  // Each name breaks one Windows rule: a drive colon, a colon, a trailing dot, a folder name
  // ending in a blank, and a '?'.
  const bool windows = toolrun::kSystemFileNameRules == toolrun::FileNameRules::kWindows;
  for (const std::string output : {"C:x", "Sega: Genesis.dat", "y.", "sub /x.dat", "a?.dat"}) {
    const ParsedArguments parsed = ParseArguments({"-o", output, "roms"});
    if (windows) {
      EXPECT_EQ(parsed.outcome, Outcome::kError) << output;
      // The exact message also pins the text of toolrun::kWindowsNameRule.
      EXPECT_EQ(parsed.error, "-o " + output +
                                  ": Windows takes no file or folder name with < > : \" | ? * "
                                  "or a dot or a space at its end");
    } else {
      // Elsewhere the same names are taken as typed.
      EXPECT_EQ(Parsed({"-o", output, "roms"}).output, output);
    }
  }
  // ".." is kept as typed, not resolved.
  EXPECT_EQ(Parsed({"-o", "sub/../x.dat", "roms"}).output, "sub/../x.dat");
}

// Casts each UTF-16 unit to one byte, which is right only for ASCII, as every case here is.
std::string Utf8(const std::u16string& text) {
  std::string utf8;
  for (const char16_t unit : text) utf8 += static_cast<char>(unit);  // ASCII only here
  return utf8;
}

// What DatDesk sends, split as Windows' C runtime (and DatDesk on Linux) splits it, is taken
// as the values that were typed: names with quotes, backslashes, a leading dash, or none.
TEST(ParseArguments, TakesTheCommandLineDatDeskBuilds) {
  const struct {
    std::u16string author, name, description, source;
  } cases[] = {
      {u"me", u"MAME", u"Arcade", u"/roms"},
      // A quote names no file on Windows: it goes in the description.
      {u"", u"Neo Geo", uR"(say "hi")", uR"(C:\roms\a b\)"},
      {uR"(back\slash\)", u"-", u"-x (paren) 'single'", u"r"},
  };
  for (const auto& sent : cases) {
    // The command line is split back into arguments as a program receives them.
    const toolrun::CommandLine call = toolrun::CommandLine::ForTool(
        u"/app/datutil.exe", sent.author, sent.name, sent.description, sent.source);
    Arguments arguments;
    for (const std::u16string& argument : call.arguments()) {
      arguments.push_back(Utf8(argument));
    }
    // Drops the program path so the rest matches what ParseArguments expects.
    arguments.erase(arguments.begin());  // the program
    const Options options = Parsed(arguments);
    EXPECT_EQ(options.header[HeaderField::kAuthor], Utf8(sent.author));
    EXPECT_EQ(options.header[HeaderField::kName], Utf8(sent.name));
    EXPECT_EQ(options.header[HeaderField::kDescription], Utf8(sent.description));
    // The output expected is the name followed by ".dat", and the source comes through as given.
    EXPECT_EQ(options.output, Utf8(sent.name) + ".dat");
    EXPECT_EQ(options.source, Utf8(sent.source));
  }
}

}  // namespace
}  // namespace datutil
