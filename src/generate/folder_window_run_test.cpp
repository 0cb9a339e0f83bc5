// The generation window with real tool runs: DatDesk's own dat tool and a stand-in that speaks
// no channel, placed in an application folder of the test's own, and a source that takes the
// tool seconds to scan: sparse files, which cost no disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "generate/folder_window.h"
#include "platform/desktop_open.h"
#include "platform/form.h"
#include "testing/child_processes.h"
#include "testing/driving.h"
#include "testing/temp_folder.h"

namespace {

namespace driving = platform::driving;
namespace fs = std::filesystem;

std::string FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

class FolderWindowRunTest : public testing::Test {
 protected:
  FolderWindowRunTest() {
    fs::create_directories(appFolder_);
    fs::create_directories(source_);
  }

  void placeTool(const char* program) { fs::copy_file(program, appFolder_ / "datutil.exe"); }

  // Game folders, each with one file of zeros that the tool reads to its end.
  void makeSlowSource(int games, std::uintmax_t bytesEach) {
    for (int game = 0; game < games; ++game) {
      const fs::path folder = source_ / ("game" + std::to_string(game));
      fs::create_directory(folder);
      std::ofstream(folder / "disc.bin").close();
      fs::resize_file(folder / "disc.bin", bytesEach);
    }
  }

  platform::Form& open(const std::u16string& name = u"Neo") {
    generate::FolderWindowEdges edges;
    edges.browseFolderPath = [this](platform::Form&, const std::u16string&) {
      return source_.u16string();
    };
    edges.startToolRun = platform::StartToolRun;
    edges.showInFileManager = [](const std::u16string&) { return true; };
    edges.openWithSystem = [](const std::u16string&) { return true; };
    edges.appFolder = appFolder_.u16string();
    window_ = &generate::ShowFolderWindow(std::move(edges));
    driving::ChooseMenuCommand(*window_);
    driving::Type(*window_, "EName", name);
    return *window_;
  }

  void generate() {
    driving::Click(*window_, "Command1");
    const auto shown = driving::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].text, u"1");
  }

  bool ended() { return driving::IsVisible(*window_, "COpenFolder"); }
  std::u16string status() { return window_->control("LStatus").text(); }

  // The folder holds what the run leaves and nothing more: no hidden file beside the dat.
  std::vector<std::string> appFolderFiles() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(appFolder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::TempFolder root_;
  const fs::path appFolder_ = fs::path(root_.path()) / "Dat Desk";
  fs::path source_ = fs::path(root_.path()) / "roms";
  platform::Form* window_ = nullptr;
};

TEST_F(FolderWindowRunTest, OwnToolShowsItsCountsAndItsOutcome) {
  placeTool(DATUTIL_TOOL_PATH);
  makeSlowSource(3, 1 << 20);
  std::ofstream(source_ / "broken.zip") << "not a zip archive";
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Written: Neo.dat: 3 games, 3 ROMs; 1 left out (see the log)");
  EXPECT_EQ(driving::ProgressOf(*window_, "PRun"), (driving::Progress{4, 4}));
  const std::vector<std::u16string> announced = driving::TakeAnnouncements();
  ASSERT_FALSE(announced.empty());
  EXPECT_EQ(announced.back(), status());
  EXPECT_EQ(appFolderFiles(), (std::vector<std::string>{"Neo.dat", "datutil.exe", "datutil.log"}));
}

TEST_F(FolderWindowRunTest, StopMidRunKeepsTheOldDat) {
  placeTool(DATUTIL_TOOL_PATH);
  makeSlowSource(16, std::uintmax_t{2} << 30);
  std::ofstream(appFolder_ / "Neo.dat") << "the old dat";
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil(
      [this] { return driving::ProgressOf(*window_, "PRun").value >= 1 || ended(); }));
  ASSERT_FALSE(ended()) << "the source was scanned before Stop could be pressed";
  driving::Click(*window_, "CStop");
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Stopped.");
  EXPECT_EQ(FileBytes(appFolder_ / "Neo.dat"), "the old dat");
  EXPECT_EQ(appFolderFiles(), (std::vector<std::string>{"Neo.dat", "datutil.exe", "datutil.log"}));
}

// The newer run finds the dat held by the older, which goes on unwatched to write it.
TEST_F(FolderWindowRunTest, GenerateTwiceDuringARunSaysTheSecondWasRefused) {
  placeTool(DATUTIL_TOOL_PATH);
  makeSlowSource(4, std::uintmax_t{1} << 30);
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil(
      [this] { return driving::ProgressOf(*window_, "PRun").maximum > 0 || ended(); }));
  generate();
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_TRUE(status().starts_with(u"Not written: another run (process ")) << status().size();
  EXPECT_TRUE(status().ends_with(u") is writing Neo.dat"));
  EXPECT_TRUE(driving::WaitUntil([this] { return fs::exists(appFolder_ / "Neo.dat"); }));
}

TEST_F(FolderWindowRunTest, ClosingTheWindowMidRunLeavesTheToolToWriteItsDat) {
  placeTool(DATUTIL_TOOL_PATH);
  makeSlowSource(4, std::uintmax_t{1} << 30);
  open();
  generate();
  window_->unload();
  driving::ProcessEvents();
  EXPECT_TRUE(driving::WaitUntil([this] { return fs::exists(appFolder_ / "Neo.dat"); }));
  // Reaped in the event loop, though no window follows it any more.
  EXPECT_TRUE(driving::WaitUntil([] {
    const platform::ChildProcesses children = platform::OwnChildrenOnceEnded();
    return children.running == 0 && children.unreaped == 0;
  }));
}

TEST_F(FolderWindowRunTest, AToolWithoutTheChannelIsFollowedByItsStatusAndItsDat) {
  placeTool(DATUTIL_STANDIN_PATH);
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"datutil.exe ended with status 0");
  EXPECT_EQ(platform::OwnChildrenOnceEnded().unreaped, 0);
}

// On Windows beyond the ANSI code page of a western system.
TEST_F(FolderWindowRunTest, NamesInAnyScriptReachTheOwnToolExactly) {
  placeTool(DATUTIL_TOOL_PATH);
  fs::remove(source_);
  const fs::path games = fs::path(root_.path()) / u"\u30B2\u30FC\u30E0";
  fs::create_directories(games / u"\u0142ad");
  std::ofstream(games / u"\u0142ad" / "a.bin") << "rom";
  source_ = games;
  open(u"Neo \u0142");
  generate();
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Written: Neo \u0142.dat: 1 game, 1 ROM");
  const std::string dat = FileBytes(appFolder_ / u"Neo \u0142.dat");
  EXPECT_NE(dat.find("Neo \xC5\x82"), std::string::npos);
  EXPECT_NE(dat.find("\xC5\x82"
                     "ad"),
            std::string::npos);
}

}  // namespace
