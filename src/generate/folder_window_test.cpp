#include "generate/folder_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/form.h"
#include "platform/process.h"
#include "testing/driving.h"
#include "testing/temp_folder.h"

namespace {

namespace driving = platform::driving;
namespace fs = std::filesystem;
using Texts = std::vector<std::u16string>;

// What the window asked of a run it started.
struct RunRecord {
  platform::ProcessStart start;
  platform::ToolRunEvents events;
  int stopRequests = 0;
  int terminations = 0;
  bool dropped = false;
};

// Shares its record with the test: a window left loaded by a test may drop it after the test.
class RecordedRun : public platform::ToolRun {
 public:
  explicit RecordedRun(std::shared_ptr<RunRecord> record) : record_(std::move(record)) {}
  ~RecordedRun() override { record_->dropped = true; }
  void requestStop() override { ++record_->stopRequests; }
  void terminate() override { ++record_->terminations; }

 private:
  std::shared_ptr<RunRecord> record_;
};

// Stands in for the folder dialog, the process start and the system's openers, recording what
// reached them. The application folder is a fresh one, so the dat and the log can be placed.
class FolderWindowTest : public testing::Test {
 protected:
  platform::Form& open() {
    generate::FolderWindowEdges edges;
    edges.browseFolderPath = [this](platform::Form& owner, const std::u16string& title) {
      EXPECT_EQ(&owner, window_);
      browseTitles_.push_back(title);
      std::u16string answer = folderAnswers_.front();
      folderAnswers_.erase(folderAnswers_.begin());
      return answer;
    };
    edges.startToolRun = [this](
                             const platform::ProcessStart& start,
                             platform::ToolRunEvents events) -> std::unique_ptr<platform::ToolRun> {
      runs_.push_back(std::make_shared<RunRecord>(RunRecord{start, std::move(events)}));
      if (!startSucceeds_) return nullptr;
      return std::make_unique<RecordedRun>(runs_.back());
    };
    edges.showInFileManager = [this](const std::u16string& path) {
      shownInFileManager_.push_back(path);
      return true;
    };
    edges.openWithSystem = [this](const std::u16string& path) {
      openedWithSystem_.push_back(path);
      return true;
    };
    edges.appFolder = appFolder();
    window_ = &generate::ShowFolderWindow(std::move(edges));
    return *window_;
  }

  void chooseFolder(std::u16string answer) {
    folderAnswers_.push_back(std::move(answer));
    driving::ChooseMenuCommand(*window_);
  }

  void typeTexts(std::u16string_view name, std::u16string_view desc, std::u16string_view author) {
    driving::Type(*window_, "EName", name);
    driving::Type(*window_, "EDesc", desc);
    driving::Type(*window_, "DAuthor", author);
  }

  // Generate on a folder for the emulator "Neo", with the result box answered.
  RunRecord& generate() {
    if (runs_.empty()) {
      chooseFolder(u"/roms");
      driving::Type(*window_, "EName", u"Neo");
    }
    driving::Click(*window_, "Command1");
    driving::TakeShownMessageBoxes();
    return *runs_.back();
  }

  static void report(RunRecord& run, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) run.events.onReport(line);
  }

  std::u16string appFolder() const { return fs::path(folder_.path()).u16string(); }
  std::u16string inAppFolder(std::u16string_view name) const {
    return appFolder() + platform::PathSeparator() + std::u16string(name);
  }
  std::u16string toolPath() const { return inAppFolder(u"datutil.exe"); }
  std::u16string status() const { return window_->control("LStatus").text(); }
  bool visible(const char* control) const { return driving::IsVisible(*window_, control); }

  platform::TempFolder folder_;
  platform::Form* window_ = nullptr;
  Texts folderAnswers_;
  Texts browseTitles_;
  std::vector<std::shared_ptr<RunRecord>> runs_;
  bool startSucceeds_ = true;
  Texts shownInFileManager_;
  Texts openedWithSystem_;
};

TEST_F(FolderWindowTest, OpensLaidOutAsDesigned) {
  open();
  const driving::WindowTraits traits = driving::Traits(*window_);
  EXPECT_EQ(traits.caption, u"Generate From Folder");
  EXPECT_EQ(traits.clientWidth, 277);  // 4152 x 2940 twips
  EXPECT_EQ(traits.clientHeight, 196);
  EXPECT_TRUE(traits.resizable);
  EXPECT_TRUE(traits.minimizeButton && traits.maximizeButton && traits.closeButton);
  EXPECT_TRUE(traits.inTaskbar);
  EXPECT_TRUE(traits.hasMenuBar);
  EXPECT_EQ(traits.menuBarCommand, u"Choose Folder for Dat Creation");

  const struct {
    const char* name;
    driving::PixelRect place;
  } controls[] = {{"EName", {8, 16, 217, 19}},
                  {"EDesc", {8, 56, 217, 19}},
                  {"DAuthor", {8, 96, 217, 19}},
                  {"Command1", {8, 120, 65, 25}}};
  for (const auto& control : controls) {
    EXPECT_EQ(driving::ControlRect(*window_, control.name), control.place) << control.name;
    EXPECT_FALSE(driving::IsTextClipped(*window_, control.name)) << control.name;
  }
  for (const char* label : {"Label1", "Label2", "Label3"}) {
    EXPECT_FALSE(driving::IsTextClipped(*window_, label)) << label;
  }
  EXPECT_EQ(window_->control("Label3").text(), u"Author (That's You)");
  EXPECT_FALSE(driving::IsDefaultButton(*window_, "Command1"));
}

TEST_F(FolderWindowTest, TheRunsControlsTakeTheRoomBesideAndBelowGenerate) {
  open();
  for (const char* control : {"PRun", "CStop", "COpenFolder", "CShowLog"}) {
    EXPECT_FALSE(visible(control)) << control;
  }
  RunRecord& run = generate();
  EXPECT_EQ(driving::ControlRect(*window_, "PRun"), (driving::PixelRect{81, 120, 98, 25}));
  EXPECT_EQ(driving::ControlRect(*window_, "CStop"), (driving::PixelRect{183, 120, 52, 25}));
  EXPECT_EQ(driving::AccessibleName(*window_, "PRun"), u"Progress");
  const driving::PixelRect oneLine = driving::ControlRect(*window_, "LStatus");
  // The longest outcome breaks into lines within the window.
  report(run, {"datutil 1", "written 12345 67890 3 Neo Geo Pocket Color.dat"});
  run.events.onEnd(1);
  const driving::PixelRect lines = driving::ControlRect(*window_, "LStatus");
  EXPECT_EQ(lines.width, 261);
  EXPECT_GT(lines.height, oneLine.height);
  EXPECT_LE(lines.top + lines.height, 196);
  EXPECT_EQ(driving::ControlRect(*window_, "COpenFolder"), (driving::PixelRect{81, 120, 82, 25}));
  EXPECT_EQ(driving::ControlRect(*window_, "CShowLog"), (driving::PixelRect{167, 120, 68, 25}));
  for (const char* control : {"COpenFolder", "CShowLog", "LStatus"}) {
    EXPECT_FALSE(driving::IsTextClipped(*window_, control)) << control;
  }
}

// The boxes and Generate keep their order; what a run shows comes after them.
TEST_F(FolderWindowTest, TabVisitsTheBoxesAndGenerateInOrderThenWhatTheRunShows) {
  open();
  const auto expectTabOrder = [this](const std::vector<const char*>& order) {
    window_->control("EName").setFocus();
    for (size_t i = 1; i < order.size(); ++i) {
      driving::PressKey(*window_, driving::Key::Tab);
      EXPECT_EQ(driving::FocusedControl(*window_), order[i]);
    }
  };
  EXPECT_EQ(driving::FocusedControl(*window_), "EName");
  expectTabOrder({"EName", "Command1", "EDesc", "DAuthor", "EName"});
  RunRecord& run = generate();
  expectTabOrder({"EName", "Command1", "EDesc", "DAuthor", "CStop", "EName"});
  run.events.onEnd(0);
  expectTabOrder({"EName", "Command1", "EDesc", "DAuthor", "COpenFolder", "CShowLog", "EName"});
}

TEST_F(FolderWindowTest, GenerateBeforeAnyFolderOnlyReminds) {
  open();
  typeTexts(u"MAME", u"Arcade", u"me");
  driving::Click(*window_, "Command1");
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Please select a folder to scan first!");
  EXPECT_EQ(shown[0].caption, u"DatDesk");
  EXPECT_EQ(shown[0].buttons, (Texts{u"OK"}));
  EXPECT_FALSE(shown[0].hasIcon);
  EXPECT_TRUE(runs_.empty());
}

TEST_F(FolderWindowTest, GenerateStartsTheToolInTheApplicationFolderAndShowsTheResult) {
  open();
  chooseFolder(u"/roms/neo geo");
  EXPECT_EQ(browseTitles_, (Texts{u"Select Source Skin"}));
  typeTexts(u"Neo \"Geo\"", u"SNK games", u"Ann");
  driving::PressAccessKey(*window_, 'g');

  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0]->start.program, toolPath());
  EXPECT_EQ(runs_[0]->start.arguments,
            (Texts{u"-A", u"Ann", u"-R", u"Neo \"Geo\"", u"-F", u"SNK games", u"-o",
                   u"Neo \"Geo\".dat", u"/roms/neo geo"}));
  EXPECT_EQ(runs_[0]->start.workingDirectory, appFolder());
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"1");
  EXPECT_EQ(shown[0].caption, u"DatDesk");
  EXPECT_EQ(shown[0].buttons, (Texts{u"OK", u"Cancel"}));
  EXPECT_FALSE(shown[0].hasIcon);

  // Everything stays for another run.
  EXPECT_EQ(window_->control("EName").text(), u"Neo \"Geo\"");
  driving::Click(*window_, "Command1");
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_EQ(runs_[1]->start.arguments, runs_[0]->start.arguments);
}

TEST_F(FolderWindowTest, CancellingTheDialogKeepsTheFolderChosenBefore) {
  open();
  chooseFolder(u"/roms/first");
  chooseFolder(u"");
  driving::Click(*window_, "Command1");
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0]->start.arguments.back(), u"/roms/first");
}

TEST_F(FolderWindowTest, EmptyBoxesStillStartTheToolWithEmptyValues) {
  open();
  chooseFolder(u"/roms");
  driving::Click(*window_, "Command1");
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0]->start.arguments,
            (Texts{u"-A", u"", u"-R", u"", u"-F", u"", u"-o", u".dat", u"/roms"}));
}

TEST_F(FolderWindowTest, EnterDoesNotGenerate) {
  open();
  chooseFolder(u"/roms");
  driving::PressKey(*window_, driving::Key::Enter);
  EXPECT_TRUE(runs_.empty());
}

TEST_F(FolderWindowTest, AFailedStartShowsZero) {
  startSucceeds_ = false;
  open();
  chooseFolder(u"/roms");
  driving::Click(*window_, "Command1");
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"0");
}

TEST_F(FolderWindowTest, ShowsTheRunOfItsOwnToolFromCountToOutcome) {
  open();
  RunRecord& run = generate();
  EXPECT_TRUE(visible("PRun") && visible("CStop"));
  EXPECT_EQ(driving::ProgressOf(*window_, "PRun"), (driving::Progress{0, 0}));
  EXPECT_EQ(status(), u"Running datutil.exe\u2026");

  report(run, {"datutil 1", "total 4"});
  EXPECT_EQ(status(), u"Scanning: 0 of 4");
  report(run, {"done 1", "done 3"});
  EXPECT_EQ(driving::ProgressOf(*window_, "PRun"), (driving::Progress{3, 4}));
  driving::TakeAnnouncements();

  report(run, {"done 4", "written 3 9 1 Neo.dat"});
  run.events.onEnd(1);
  const std::u16string written = u"Written: Neo.dat: 3 games, 9 ROMs; 1 left out (see the log)";
  EXPECT_EQ(status(), written);
  EXPECT_EQ(driving::TakeAnnouncements().back(), written);
  EXPECT_FALSE(visible("PRun") || visible("CStop"));
  EXPECT_TRUE(visible("COpenFolder") && visible("CShowLog"));
}

TEST_F(FolderWindowTest, StopAsksItsOwnToolAndEndsAnyOtherThePlatformsWay) {
  open();
  RunRecord& own = generate();
  report(own, {"datutil 1", "total 10"});
  driving::PressAccessKey(*window_, 's');
  EXPECT_EQ(own.stopRequests, 1);
  EXPECT_EQ(own.terminations, 0);
  EXPECT_EQ(status(), u"Stopping\u2026");
  report(own, {"done 5", "stopped"});
  own.events.onEnd(143);
  EXPECT_EQ(status(), u"Stopped.");

  RunRecord& other = generate();
  driving::Click(*window_, "CStop");
  EXPECT_EQ(other.terminations, 1);
  EXPECT_EQ(other.stopRequests, 0);
  other.events.onEnd(143);
  EXPECT_EQ(status(), u"Stopped: datutil.exe may have left files behind.");
}

TEST_F(FolderWindowTest, AnotherToolIsJudgedByItsStatusAndTheDatItLeaves) {
  open();
  RunRecord& silent = generate();
  silent.events.onEnd(2);
  EXPECT_EQ(status(), u"datutil.exe ended with status 2");

  RunRecord& writing = generate();
  std::ofstream(fs::path(inAppFolder(u"Neo.dat"))) << "clrmamepro ( )";
  writing.events.onEnd(0);
  EXPECT_EQ(status(), u"Written: Neo.dat (datutil.exe ended with status 0)");
}

// The window follows the newest run; the older one runs on, unwatched.
TEST_F(FolderWindowTest, GenerateDuringARunFollowsTheNewRun) {
  open();
  RunRecord& first = generate();
  report(first, {"datutil 1", "total 10"});
  driving::Click(*window_, "Command1");
  driving::TakeShownMessageBoxes();
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_TRUE(first.dropped);
  EXPECT_EQ(first.stopRequests + first.terminations, 0);
  EXPECT_EQ(runs_[1]->start.commandLine, first.start.commandLine);

  RunRecord& second = *runs_[1];
  EXPECT_EQ(status(), u"Running datutil.exe\u2026");
  report(second,
         {"datutil 1", "not-written another run (process 7) is writing Neo.dat: nothing written"});
  second.events.onEnd(2);
  EXPECT_EQ(status(), u"Not written: another run (process 7) is writing Neo.dat");
}

TEST_F(FolderWindowTest, ClosingTheWindowLeavesTheToolRunning) {
  open();
  RunRecord& run = generate();
  window_->unload();
  driving::ProcessEvents();
  EXPECT_TRUE(run.dropped);
  EXPECT_EQ(run.stopRequests + run.terminations, 0);
}

TEST_F(FolderWindowTest, AFailedStartSaysSoOnTheStatusLine) {
  startSucceeds_ = false;
  open();
  generate();
  EXPECT_EQ(status(), u"datutil.exe could not be started.");
  EXPECT_FALSE(visible("PRun") || visible("CStop"));
}

TEST_F(FolderWindowTest, OpenFolderSelectsTheDatAndShowLogOpensTheLog) {
  open();
  RunRecord& run = generate();
  run.events.onEnd(2);
  // Nothing written yet: the folder opens on the log, and there is no log to show.
  std::ofstream(fs::path(inAppFolder(u"datutil.log"))) << "source: /roms";
  driving::PressAccessKey(*window_, 'f');
  EXPECT_EQ(shownInFileManager_, (Texts{inAppFolder(u"datutil.log")}));

  std::ofstream(fs::path(inAppFolder(u"Neo.dat"))) << "clrmamepro ( )";
  driving::Click(*window_, "COpenFolder");
  driving::PressAccessKey(*window_, 'l');
  EXPECT_EQ(shownInFileManager_.back(), inAppFolder(u"Neo.dat"));
  EXPECT_EQ(openedWithSystem_, (Texts{inAppFolder(u"datutil.log")}));

  fs::remove(fs::path(inAppFolder(u"datutil.log")));
  driving::Click(*window_, "CShowLog");
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"There is no datutil.log in " + appFolder() + u".");
  EXPECT_EQ(openedWithSystem_.size(), 1u);
}

}  // namespace
