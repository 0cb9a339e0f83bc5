#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/tool_run.h"
#include "testing/standin_record.h"
#include "testing/temp_folder.h"
#include "toolrun/command_line.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
struct Value {
  std::u16string text;
  std::string ansi;  // what the tool's C runtime hands it, in Windows-1252
};

// A tool that is not DatDesk's own goes through CreateProcessA: the built command line reaches
// the stand-in, whose own C runtime splits it into argv, in the working directory given.
class AnotherToolStartTest : public testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    fs::create_directory(appFolder_);
  }

  void placeTool() { fs::copy_file(DATUTIL_STANDIN_PATH, appFolder_ / "datutil.exe"); }

  // Started as the generation window starts it; the run is kept until the test ends.
  bool start(const Value& author, const Value& name, const Value& description,
             const Value& sourceFolder) {
    const std::u16string appFolder = appFolder_.u16string();
    const toolrun::CommandLine call =
        toolrun::CommandLine::ForTool(appFolder + u"\\" + toolrun::kToolFileName, author.text,
                                      name.text, description.text, sourceFolder.text);
    runs_.push_back(StartToolRun(
        {.commandLine = call.line(), .arguments = call.arguments(), .workingDirectory = appFolder},
        {.onReports = [](const std::vector<std::string>&) {}, .onEnd = [](int) {}}));
    return runs_.back() != nullptr;
  }

  TempFolder root_;
  // Blanks and a letter of the code page in the folder that holds the tool and that it runs in.
  const fs::path appFolder_ = fs::path(root_.path()) / u"Dat Desk \u00FC";
  std::vector<std::unique_ptr<ToolRun>> runs_;
};

TEST_F(AnotherToolStartTest, ToolGetsEveryValueExactlyInTheAppFolder) {
  placeTool();
  const struct {
    const char* what;
    Value author, name, description, sourceFolder;
  } cases[] = {
      {"plain values",
       {u"Jane", "Jane"},
       {u"MAME", "MAME"},
       {u"Arcade games", "Arcade games"},
       {uR"(C:\Roms)", R"(C:\Roms)"}},
      {"quotes, backslash runs and trailing backslashes",
       {uR"(Jane "JJ" Doe\)", R"(Jane "JJ" Doe\)"},
       {uR"(Neo\\Geo\)", R"(Neo\\Geo\)"},
       {uR"(a\\"b \"c\\)", R"(a\\"b \"c\\)"},
       {uR"(C:\My Roms\\)", R"(C:\My Roms\\)"}},
      {"empty, code page letters, a lone tab and quote, a share",
       {u"", ""},
       {u"Spiele f\u00FCr \u20AC", "Spiele f\xFCr \x80"},
       {u"\t\"", "\t\""},
       {uR"(\\server\share\)", R"(\\server\share\)"}},
      {"empty source folder", {u"a", "a"}, {u"M", "M"}, {u"d", "d"}, {u"", ""}},
  };
  for (const auto& launch : cases) {
    SCOPED_TRACE(launch.what);
    fs::remove(appFolder_ / "received.txt");

    ASSERT_TRUE(start(launch.author, launch.name, launch.description, launch.sourceFolder));

    const std::string nameDat = launch.name.ansi + ".dat";
    EXPECT_EQ(generate::WaitForStandinRecord(appFolder_),
              (std::vector<std::string>{appFolder_.string(), "-A", launch.author.ansi, "-R",
                                        launch.name.ansi, "-F", launch.description.ansi, "-o",
                                        nameDat, launch.sourceFolder.ansi}));
  }
}

TEST_F(AnotherToolStartTest, NothingStartsWhenTheCodePageCannotCarryAValue) {
  placeTool();
  EXPECT_FALSE(start({u"a", ""}, {u"\u65E5\u672C", ""}, {u"d", ""}, {u"C:\\r", ""}));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(fs::exists(appFolder_ / "received.txt"));
}

TEST_F(AnotherToolStartTest, ToolThatCannotStartGivesNoRun) {
  EXPECT_FALSE(start({u"a", ""}, {u"M", ""}, {u"d", ""}, {u"C:\\r", ""}));
  std::ofstream(appFolder_ / "datutil.exe") << "not a program";
  EXPECT_FALSE(start({u"a", ""}, {u"M", ""}, {u"d", ""}, {u"C:\\r", ""}));
}

}  // namespace
}  // namespace platform
