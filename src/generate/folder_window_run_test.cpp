// The generation window with real tool runs: DatDesk's own dat tool and a stand-in that speaks
// no channel, placed in an application folder of the test's own, and a source that takes the
// tool seconds to scan: sparse files, which cost no disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// The first report of DatDesk's own tool, as the stand-in gives it.
constexpr char kHello[] = "report datutil 2 0123456789abcdef0123456789abcdef";

using namespace generate::folder_controls;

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

  // The stand-in for DatDesk's own tool, doing what the script says, one command a line.
  void placeScriptedTool(const std::vector<std::string>& script) {
    placeTool(TOOL_RUN_STANDIN_PATH);
    std::ofstream file(appFolder_ / "standin-script.txt", std::ios::binary);
    for (const std::string& line : script) file << line << '\n';
  }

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
    driving::Type(*window_, kEName, name);
    return *window_;
  }

  void generate() {
    driving::Click(*window_, kCommand1);
    const auto shown = driving::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].text, u"1");
  }

  bool ended() { return driving::IsVisible(*window_, kCOpenFolder); }
  std::u16string status() { return window_->control(kLStatus).text(); }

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
  EXPECT_EQ(driving::ProgressOf(*window_, kPRun), (driving::Progress{4, 4}));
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
      [this] { return driving::ProgressOf(*window_, kPRun).value >= 1 || ended(); }));
  ASSERT_FALSE(ended()) << "the source was scanned before Stop could be pressed";
  driving::Click(*window_, kCStop);
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Stopped.");
  EXPECT_EQ(FileBytes(appFolder_ / "Neo.dat"), "the old dat");
  EXPECT_EQ(appFolderFiles(), (std::vector<std::string>{"Neo.dat", "datutil.exe", "datutil.log"}));
}

// Every press starts a run; each finds the dat held by the first, and the window goes back to
// that one, which writes the dat, and ends on its outcome.
TEST_F(FolderWindowRunTest, GenerateFiveTimesOnASlowDatEndsOnTheRunThatWritesIt) {
  placeTool(DATUTIL_TOOL_PATH);
  makeSlowSource(8, std::uintmax_t{1} << 30);
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil(
      [this] { return driving::ProgressOf(*window_, kPRun).maximum > 0 || ended(); }));
  for (int press = 1; press < 5; ++press) {
    SCOPED_TRACE(press);
    generate();
    ASSERT_TRUE(driving::WaitUntil(
        [this] { return status().starts_with(u"Generate again wrote nothing") || ended(); }));
    ASSERT_FALSE(ended()) << "the source was scanned before the presses";
    EXPECT_TRUE(status().ends_with(u") is writing Neo.dat.")) << status().size();
    EXPECT_TRUE(driving::IsVisible(*window_, kPRun) && driving::IsVisible(*window_, kCStop));
    EXPECT_EQ(driving::ProgressOf(*window_, kPRun).maximum, 8);
  }
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Written: Neo.dat: 8 games, 8 ROMs");
}

// A tool that speaks the channel but ignores the request, and SIGTERM as well.
TEST_F(FolderWindowRunTest, EndNowEndsAToolThatIgnoresStop) {
  placeScriptedTool({kHello, "ignore-stop", "report total 3", "sleep 600000"});
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil([this] { return status() == u"Scanning: 0 of 3" || ended(); }));
  driving::Click(*window_, kCStop);
  EXPECT_EQ(status(), u"Stopping\u2026");
  EXPECT_EQ(window_->control(kCStop).text(), u"End &Now");
  driving::Click(*window_, kCStop);
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Ended at once: datutil.exe may have left files behind.");
}

#ifndef _WIN32
// Windows ends a tool without the channel at the first Stop already, in a way none can ignore.
TEST_F(FolderWindowRunTest, EndNowEndsAToolWithoutTheChannelThatIgnoresSigterm) {
  placeScriptedTool({"ignore-stop", "report ready", "sleep 600000"});
  open();
  generate();
  driving::Click(*window_, kCStop);
  EXPECT_EQ(status(), u"Stopping\u2026");
  driving::Click(*window_, kCStop);
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Ended at once: datutil.exe may have left files behind.");
}
#endif

// A tool writing "done N" lines as fast as it can, a million and more a second where the reader
// keeps up, and ignoring Stop. The issue asks that input be handled within 100 ms; the bound
// here is looser so that the test holds under the sanitizers on a busy machine, and still
// catches a window that the flood freezes for seconds.
TEST_F(FolderWindowRunTest, AFloodOfReportsLeavesTheWindowAnsweringInput) {
  constexpr auto kLatencyBound = std::chrono::milliseconds(500);
  placeScriptedTool({kHello, "report total 1000000000000", "flood"});
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil(
      [this] { return driving::ProgressOf(*window_, kPRun).value > 0 || ended(); }));
  std::chrono::steady_clock::duration slowest{};
  for (int key = 0; key < 20; ++key) {
    // Typed while the flood is being read.
    const int count = driving::ProgressOf(*window_, kPRun).value;
    ASSERT_TRUE(driving::WaitUntil(
        [&] { return driving::ProgressOf(*window_, kPRun).value > count || ended(); }));
    const auto typed = std::chrono::steady_clock::now();
    driving::TypeQueued(*window_, kEDesc, u"x");
    slowest = std::max(slowest, std::chrono::steady_clock::now() - typed);
  }
  EXPECT_LT(slowest, kLatencyBound)
      << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms";
  EXPECT_EQ(window_->control(kEDesc).text(), std::u16string(20, u'x'));
  EXPECT_FALSE(ended());
  driving::Click(*window_, kCStop);
  driving::Click(*window_, kCStop);
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Ended at once: datutil.exe may have left files behind.");
}

TEST_F(FolderWindowRunTest, AClaimTheExitStatusDeniesIsNotShown) {
  placeScriptedTool({kHello, "report written 120 480 0 /etc/passwd", "exit 2"});
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Not written (datutil.exe ended with status 2)");
}

// The tool's own child holds the channel open after the tool has ended: the end comes with the
// tool's process all the same.
TEST_F(FolderWindowRunTest, TheRunEndsWithTheToolThoughItsChildHoldsTheChannel) {
  placeScriptedTool({kHello, "report total 3", "spawn", "exit 3"});
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"datutil.exe ended with status 3");
  EXPECT_FALSE(fs::exists(appFolder_ / "released")) << "the child let go before the end";
  std::ofstream(appFolder_ / "release").close();
  EXPECT_TRUE(driving::WaitUntil([this] { return fs::exists(appFolder_ / "released"); }));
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
