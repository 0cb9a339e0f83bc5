#include "generate/launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/child_processes.h"
#include "testing/driving.h"
#include "testing/eight_bit_fixture.h"
#include "testing/standin_record.h"
#include "testing/temp_folder.h"
#include "toolrun/command_line.h"

namespace generate {
namespace {

namespace fs = std::filesystem;
// Launches through the real start, answering the result box, and follows the run to its end.
int LaunchAnsweringBoxes(const toolrun::CommandLine& call, const std::u16string& appFolder) {
  bool ended = false;
  std::unique_ptr<platform::ToolRun> run;
  // The launch runs inside AnswerMessageBoxes so that the result box it shows gets answered
  // instead of holding up the test.
  platform::driving::AnswerMessageBoxes([&] {
    run = LaunchTool(
        call, appFolder,
        {.onReports = [](const std::vector<std::string>&) {}, .onEnd = [&](int) { ended = true; }});
  });
  // Only a run that started is waited for, through the flag its onEnd sets, so later checks see a
  // finished run.
  if (run) {
    EXPECT_TRUE(platform::driving::WaitUntil([&] { return ended; }));
  }
  return run ? 1 : 0;
}

void ExpectOneResultBox(const std::u16string& text) {
  std::vector<platform::driving::ShownMessageBox> boxes =
      platform::driving::TakeShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"DatDesk");
  EXPECT_EQ(boxes[0].text, text);
  EXPECT_EQ(boxes[0].buttons, (std::vector<std::u16string>{u"OK", u"Cancel"}));
  EXPECT_FALSE(boxes[0].hasIcon);
}

class LaunchToolTest : public testing::Test {
 protected:
  // Each test gets its own folder under the temporary root, made before any tool is placed in it.
  LaunchToolTest() { fs::create_directory(appFolderPath_); }

  void PlaceTool() { fs::copy_file(DATUTIL_STANDIN_PATH, appFolderPath_ / "datutil.exe"); }

  // Neither Linux nor Windows can run it: no execute permission, and no program inside.
  void PlaceNonProgram() {
    const fs::path tool = appFolderPath_ / "datutil.exe";
    std::ofstream(tool) << "not a program";
    fs::permissions(tool, fs::perms::owner_read | fs::perms::owner_write);
  }

  std::u16string appFolderText() const { return appFolderPath_.u16string(); }

  platform::TempFolder root_;
  // Blanks and non-ASCII in the folder that holds the tool and that it runs in.
  const fs::path appFolderPath_ = fs::path(root_.path()) / u"Dat Desk ü";
};

TEST_F(LaunchToolTest, StartsTheToolInTheAppFolderWithEveryArgumentIntact) {
  PlaceTool();
  // Each argument mixes quotes, blanks and trailing backslashes, which a command-line quoting step
  // must get right.
  const std::u16string author = uR"(Jane "JJ" Doe\)";
  const std::u16string name = u"Neo Geo\\";
  const std::u16string description = u"Spiele für \"alle\"";
  // Letters that Windows' ANSI code page holds too, so the line reaches the tool there as well.
  const std::u16string sourceFolder = u"/home/jane/My Roms/Spiele ü €\\";

  EXPECT_EQ(LaunchAnsweringBoxes(toolrun::CommandLine::ForTool(ToolPathIn(appFolderText()), author,
                                                               name, description, sourceFolder),
                                 appFolderText()),
            1);

  ExpectOneResultBox(u"1");
  const platform::EightBitLetters& letter = platform::kEightBit;
  EXPECT_EQ(
      WaitForStandinRecord(appFolderPath_),
      (std::vector<std::string>{
          fs::canonical(appFolderPath_).string(), "-A", R"(Jane "JJ" Doe\)", "-R", "Neo Geo\\",
          "-F", "Spiele f" + letter.uUmlaut + "r \"alle\"", "-o", "Neo Geo\\.dat",
          "/home/jane/My Roms/Spiele " + letter.uUmlaut + " " + letter.euro + "\\"}));
  // After the end, no child may still be running or left unreaped.
  const platform::ChildProcesses children = platform::OwnChildrenOnceEnded();
  EXPECT_EQ(children.running, 0);
  EXPECT_EQ(children.unreaped, 0);
}

TEST_F(LaunchToolTest, ToolThatCannotStartGivesZero) {
  // The same folder is first left without a tool, then given a non-program, so one loop covers
  // both kinds of failed start.
  for (const bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "not a program" : "missing");
    if (placed) PlaceNonProgram();

    EXPECT_EQ(LaunchAnsweringBoxes(toolrun::CommandLine::ForTool(ToolPathIn(appFolderText()), u"a",
                                                                 u"M", u"d", u"/r"),
                                   appFolderText()),
              0);

    ExpectOneResultBox(u"0");
    // With no record file, the tool never ran.
    EXPECT_FALSE(fs::exists(appFolderPath_ / "received.txt"));
    EXPECT_EQ(platform::OwnChildrenOnceEnded().unreaped, 0);
  }
}

TEST(LaunchTool, StartsNothingForAnEmptyCommandLine) {
  bool started = false;
  std::unique_ptr<platform::ToolRun> run;
  platform::driving::AnswerMessageBoxes([&] {
    run = LaunchTool(toolrun::CommandLine(u""), u"/opt/DatDesk", {},
                     [&](const platform::ProcessStart&, platform::ToolRunEvents) {
                       started = true;
                       return nullptr;
                     });
  });

  EXPECT_EQ(run, nullptr);
  EXPECT_FALSE(started);
  ExpectOneResultBox(u"0");
}

}  // namespace
}  // namespace generate
