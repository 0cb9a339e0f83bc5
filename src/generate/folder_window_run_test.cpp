// The generation window with real tool runs: DatDesk's own dat tool and a stand-in that speaks
// no channel, placed in an application folder of the test's own, and sources of sparse files,
// which cost no disk. The test sees what the window is told: the tool's lines and its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "generate/folder_window.h"
#include "platform/desktop_open.h"
#include "platform/form.h"
#include "testing/child_processes.h"
#include "testing/driving.h"
#include "testing/temp_folder.h"
#include "toolrun/exit_status.h"

namespace {

using namespace generate::folder_controls;

namespace driving = platform::driving;
namespace fs = std::filesystem;

// The first report of DatDesk's own tool, as the stand-in gives it.
constexpr char kHello[] = "report datutil 2 0123456789abcdef0123456789abcdef";

// How a run that End Now ended ends: by SIGKILL on Linux, by TerminateProcess on Windows.
#ifdef _WIN32
constexpr int kKilledStatus = toolrun::kEndedFromOutsideOnWindows;
#else
constexpr int kKilledStatus = toolrun::StoppedBySignal(9);
#endif

// What the runs' tools told the window, beside the window: shared with the runs, which the
// window may drop after the test. The stand-in's flood is millions of lines, so of its lines
// only the count of its writes that waited for room ("blocked N") is kept.
struct Seen {
  std::vector<std::string> lines;
  long long blockedWrites = 0;
  std::vector<int> exitStatuses;
  std::vector<long long> processIds;

  void take(const std::vector<std::string>& reports) {
    for (const std::string& line : reports) {
      if (line.starts_with("blocked ")) {
        blockedWrites = std::stoll(line.substr(8));
      } else if (!line.starts_with("done ")) {
        lines.push_back(line);
      }
    }
  }
  bool told(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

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
    edges.startToolRun = [seen = seen_](const platform::ProcessStart& start,
                                        platform::ToolRunEvents events) {
      platform::ToolRunEvents seeing{.onReports =
                                         [seen, onReports = std::move(events.onReports)](
                                             const std::vector<std::string>& lines) {
                                           seen->take(lines);
                                           onReports(lines);
                                         },
                                     .onEnd =
                                         [seen, onEnd = std::move(events.onEnd)](int exitStatus) {
                                           seen->exitStatuses.push_back(exitStatus);
                                           onEnd(exitStatus);
                                         }};
      std::unique_ptr<platform::ToolRun> run = platform::StartToolRun(start, std::move(seeing));
      if (run) seen->processIds.push_back(run->processId());
      return run;
    };
    edges.showInFileManager = [](const std::u16string&) { return true; };
    edges.openWithSystem = [this](const std::u16string& path) {
      opened_.push_back(path);
      return true;
    };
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

  // The lock's name beside the dat, as the tool makes it.
  fs::path lockOf(const std::string& dat) const {
#ifdef _WIN32
    return appFolder_ / ("~" + dat + ".lock");
#else
    return appFolder_ / ("." + dat + ".lock");
#endif
  }

  bool endedKilled() const { return seen_->exitStatuses == std::vector<int>{kKilledStatus}; }

  platform::TempFolder root_;
  std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
  std::vector<std::u16string> opened_;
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
  // The log names the run by the id the tool told the window.
  driving::Click(*window_, kCShowLog);
  EXPECT_TRUE(driving::TakeShownMessageBoxes().empty());
  EXPECT_EQ(opened_, std::vector<std::u16string>{(appFolder_ / "datutil.log").u16string()});

  // A run kept from its dat by what stands at the lock's name writes no log: the log there is
  // the earlier run's, and not shown as this one's.
  fs::create_directory(lockOf("Neo.dat"));
  generate();
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_TRUE(status().starts_with(u"Not written: cannot take the lock")) << status().size();
  driving::Click(*window_, kCShowLog);
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"datutil.log now holds another run's log, not this run's.");
  EXPECT_EQ(opened_.size(), 1u);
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
// that one, known by its run id, which writes the dat, and ends on its outcome. The first run is
// held still meanwhile, so that it holds the lock however long the presses take.
TEST_F(FolderWindowRunTest, GenerateFiveTimesOnASlowDatEndsOnTheRunThatWritesIt) {
  placeTool(DATUTIL_TOOL_PATH);
  makeSlowSource(8, std::uintmax_t{128} << 20);
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil(
      [this] { return driving::ProgressOf(*window_, kPRun).maximum > 0 || ended(); }));
  ASSERT_EQ(seen_->processIds.size(), 1u);
  platform::PauseProcess(seen_->processIds[0]);
  ASSERT_FALSE(ended()) << "the source was scanned before the first run was held";
  ASSERT_TRUE(fs::exists(lockOf("Neo.dat")))
      << "the first run let go of the dat before it was held";
  for (int press = 1; press < 5; ++press) {
    SCOPED_TRACE(press);
    generate();
    ASSERT_TRUE(driving::WaitUntil(
        [this] { return status().starts_with(u"Generate again wrote nothing") || ended(); }));
    EXPECT_EQ(status(), u"Generate again wrote nothing: this run (process " +
                            fs::path(std::to_string(seen_->processIds[0])).u16string() +
                            u") is writing Neo.dat.");
    EXPECT_TRUE(driving::IsVisible(*window_, kPRun) && driving::IsVisible(*window_, kCStop));
    EXPECT_EQ(driving::ProgressOf(*window_, kPRun).maximum, 8);
  }
  platform::ResumeProcess(seen_->processIds[0]);
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Written: Neo.dat: 8 games, 8 ROMs");
}

// A tool that speaks the channel but ignores the request, and SIGTERM as well: it tells so before
// Stop is pressed, and ends only when End Now kills it.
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
  EXPECT_TRUE(endedKilled()) << seen_->exitStatuses.size();
}

#ifndef _WIN32
// Windows ends a tool without the channel at the first Stop already, in a way none can ignore.
TEST_F(FolderWindowRunTest, EndNowEndsAToolWithoutTheChannelThatIgnoresSigterm) {
  placeScriptedTool({"ignore-stop", "report ignoring-stop", "sleep 600000"});
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil([this] { return seen_->told("ignoring-stop") || ended(); }));
  driving::Click(*window_, kCStop);
  EXPECT_EQ(status(), u"Stopping\u2026");
  driving::Click(*window_, kCStop);
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Ended at once: datutil.exe may have left files behind.");
  EXPECT_TRUE(endedKilled()) << seen_->exitStatuses.size();
}
#endif

// A tool writing "done N" lines as fast as it can, a million and more a second where the reader
// keeps up, and ignoring Stop. Each key is typed once the channel was full again since the last
// one, so that the window reads a full channel as it takes it: the typing is handled within a
// tenth of a second, as README promises, the slowest key within half a second.
TEST_F(FolderWindowRunTest, AFloodOfReportsLeavesTheWindowAnsweringInput) {
  constexpr auto kMedianBound = std::chrono::milliseconds(100);
  constexpr auto kSlowestBound = std::chrono::milliseconds(500);
  constexpr int kKeys = 21;
  placeScriptedTool({kHello, "report total 1000000000000", "flood"});
  open();
  generate();
  ASSERT_TRUE(driving::WaitUntil(
      [this] { return driving::ProgressOf(*window_, kPRun).value > 0 || ended(); }));
  std::vector<std::chrono::steady_clock::duration> took;
  for (int key = 0; key < kKeys; ++key) {
    const int count = driving::ProgressOf(*window_, kPRun).value;
    const long long blocked = seen_->blockedWrites;
    ASSERT_TRUE(driving::WaitUntil([&] {
      return (driving::ProgressOf(*window_, kPRun).value > count &&
              seen_->blockedWrites > blocked) ||
             ended();
    })) << "the channel was never full again";
    const auto typed = std::chrono::steady_clock::now();
    driving::TypeQueued(*window_, kEDesc, u"x");
    took.push_back(std::chrono::steady_clock::now() - typed);
  }
  std::sort(took.begin(), took.end());
  const auto ms = [](std::chrono::steady_clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  };
  EXPECT_LE(took[kKeys / 2], kMedianBound) << "median " << ms(took[kKeys / 2]) << " ms";
  EXPECT_LE(took.back(), kSlowestBound) << "slowest " << ms(took.back()) << " ms";
  EXPECT_EQ(window_->control(kEDesc).text(), std::u16string(kKeys, u'x'));
  EXPECT_FALSE(ended());
  driving::Click(*window_, kCStop);
  driving::Click(*window_, kCStop);
  ASSERT_TRUE(driving::WaitUntil([this] { return ended(); }));
  EXPECT_EQ(status(), u"Ended at once: datutil.exe may have left files behind.");
  EXPECT_TRUE(endedKilled());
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
