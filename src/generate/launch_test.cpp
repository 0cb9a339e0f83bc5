#include "generate/launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "generate/command_line.h"
#include "platform/child_processes.h"
#include "platform/driving.h"
#include "platform/eight_bit.h"
#include "platform/temp_folder.h"

namespace generate {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

int LaunchAnsweringBoxes(const std::u16string& commandLine, const std::u16string& appFolder) {
  int result = -1;
  platform::driving::AnswerMessageBoxes([&] { result = LaunchTool(commandLine, appFolder); });
  return result;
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

// The stand-in's record of its working directory and arguments: each record is its length in
// bytes, a colon, the bytes and a line break.
std::optional<std::vector<std::string>> ParseReceived(const std::string& bytes) {
  std::vector<std::string> records;
  std::istringstream in(bytes);
  size_t length = 0;
  while (in >> length) {
    std::string record(length, '\0');
    if (in.get() != ':' || !in.read(record.data(), static_cast<std::streamsize>(length)) ||
        in.get() != '\n') {
      return std::nullopt;
    }
    records.push_back(std::move(record));
  }
  if (!in.eof()) return std::nullopt;
  return records;
}

// The tool runs on its own, so its record turns up some time after the launch returned.
std::optional<std::vector<std::string>> WaitForReceived(const fs::path& appFolder) {
  const fs::path received = appFolder / "received.txt";
  for (auto deadline = steady_clock::now() + kPatience; steady_clock::now() < deadline;
       std::this_thread::sleep_for(kPollInterval)) {
    if (fs::exists(received)) {
      std::ifstream in(received, std::ios::binary);
      return ParseReceived({std::istreambuf_iterator<char>(in), {}});
    }
  }
  return std::nullopt;
}

class LaunchToolTest : public testing::Test {
 protected:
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
  const std::u16string author = uR"(Jane "JJ" Doe\)";
  const std::u16string name = u"Neo Geo\\";
  const std::u16string description = u"Spiele für \"alle\"";
  // Letters that Windows' ANSI code page holds too, so the line reaches the tool there as well.
  const std::u16string sourceFolder = u"/home/jane/My Roms/Spiele ü €\\";

  EXPECT_EQ(LaunchAnsweringBoxes(
                BuildToolCommandLine(appFolderText(), author, name, description, sourceFolder),
                appFolderText()),
            1);

  ExpectOneResultBox(u"1");
  auto eightBit = [](const std::u16string& text) { return platform::EightBitFromText(text); };
  EXPECT_EQ(
      WaitForReceived(appFolderPath_),
      (std::vector<std::string>{fs::canonical(appFolderPath_).string(), "-A", eightBit(author),
                                "-R", eightBit(name), "-F", eightBit(description), "-o",
                                eightBit(name + u".dat"), eightBit(sourceFolder)}));
  const platform::ChildProcesses children = platform::OwnChildrenOnceEnded();
  EXPECT_EQ(children.running, 0);
  EXPECT_EQ(children.unreaped, 0);
}

TEST_F(LaunchToolTest, ToolThatCannotStartGivesZero) {
  for (const bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "not a program" : "missing");
    if (placed) PlaceNonProgram();

    EXPECT_EQ(LaunchAnsweringBoxes(BuildToolCommandLine(appFolderText(), u"a", u"M", u"d", u"/r"),
                                   appFolderText()),
              0);

    ExpectOneResultBox(u"0");
    EXPECT_FALSE(fs::exists(appFolderPath_ / "received.txt"));
    EXPECT_EQ(platform::OwnChildrenOnceEnded().unreaped, 0);
  }
}

TEST(LaunchTool, StartsNothingForAnEmptyCommandLine) {
  bool started = false;
  int result = -1;
  platform::driving::AnswerMessageBoxes([&] {
    result = LaunchTool(u"", u"/opt/DatDesk", [&](const platform::ProcessStart&) {
      started = true;
      return true;
    });
  });

  EXPECT_EQ(result, 0);
  EXPECT_FALSE(started);
  ExpectOneResultBox(u"0");
}

}  // namespace
}  // namespace generate
