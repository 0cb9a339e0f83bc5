/*
 * Drives the generation window through platform::driving with each of its outward edges replaced
 * by recording lambdas: folder dialog answers come from a queue, each started run gets a RunRecord
 * shared with the RecordedRun handed to the window, and the file manager and system opener only
 * log paths. The tests play the tool's side by calling the recorded onReports and onEnd directly,
 * then read the status line, the visible controls, the message boxes and the recorded calls.
 * open() must come first, and generate() picks the folder /roms and the name Neo on its first call
 * only. Process ids count up from 1000 and hello() derives the run id from them, so a test can
 * make a log or a held-elsewhere line name a run or miss it.
 */
#include "generate/folder_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/form.h"
#include "platform/process.h"
#include "testing/driving.h"
#include "testing/non_regular_files.h"
#include "testing/temp_folder.h"
#include "toolrun/file_names.h"

namespace {

using namespace generate::folder_controls;

namespace driving = platform::driving;
namespace fs = std::filesystem;
using Texts = std::vector<std::u16string>;

// A run id as DatDesk's tool makes them, told from others by the number.
std::string RunId(long long number) {
  // 32 hex digits plus the terminator; %032llx pads with zeros, so RunId(1000) is 29 zeros
  // followed by 3e8, and RunId(999) differs from it only in its last digits.
  char id[33];
  std::snprintf(id, sizeof id, "%032llx", number);
  return id;
}

// What the window asked of a run it started.
struct RunRecord {
  // Exactly what the window asked to start: the tests compare its arguments and working directory.
  platform::ProcessStart start;
  // The window's callbacks; a test calls them to deliver tool lines and the exit status at a
  // moment it chooses.
  platform::ToolRunEvents events;
  // Set to 1000 plus the number of earlier starts, so the first run is 1000 and the second 1001.
  long long processId = 0;
  // Each Stop path only adds one here; the run ends only when a test calls onEnd.
  int stopRequests = 0;
  int terminations = 0;
  int kills = 0;
  // Set when the window destroys its RecordedRun, which shows the window let go of the run.
  bool dropped = false;
};

// Shares its record with the test: a window left loaded by a test may drop it after the test.
class RecordedRun : public platform::ToolRun {
 public:
  // The record is shared, so it outlives the RecordedRun and the test can still read it after the
  // window drops the run.
  explicit RecordedRun(std::shared_ptr<RunRecord> record) : record_(std::move(record)) {}
  // The destructor is the only place dropped becomes true.
  ~RecordedRun() override { record_->dropped = true; }
  long long processId() const override { return record_->processId; }
  // None of these three ends anything; they count which way of stopping the window chose.
  void requestStop() override { ++record_->stopRequests; }
  void terminate() override { ++record_->terminations; }
  void kill() override { ++record_->kills; }

 private:
  std::shared_ptr<RunRecord> record_;
};

// Stands in for the folder dialog, the process start and the system's openers, recording what
// reached them. The application folder is a fresh one, so the dat and the log can be placed.
class FolderWindowTest : public testing::Test {
 protected:
  platform::Form& open() {
    generate::FolderWindowEdges edges;
    // Runs during the menu command, so chooseFolder must queue an answer first; with the queue
    // empty, front() has nothing to return.
    edges.browseFolderPath = [this](platform::Form& owner, const std::u16string& title) {
      // The dialog must be owned by the generation window itself.
      EXPECT_EQ(&owner, window_);
      browseTitles_.push_back(title);
      // An empty answer is how the dialog reports Cancel.
      std::u16string answer = folderAnswers_.front();
      folderAnswers_.erase(folderAnswers_.begin());
      return answer;
    };
    edges.startToolRun = [this](
                             const platform::ProcessStart& start,
                             platform::ToolRunEvents events) -> std::unique_ptr<platform::ToolRun> {
      // The record is kept even when the start fails, so runs_ counts attempts; the id is taken
      // before the push, giving 1000 for the first.
      runs_.push_back(std::make_shared<RunRecord>(
          RunRecord{start, std::move(events), 1000 + static_cast<long long>(runs_.size())}));
      // Returning no run is how a failed start reaches the window.
      if (!startSucceeds_) return nullptr;
      return std::make_unique<RecordedRun>(runs_.back());
    };
    edges.showInFileManager = [this](const std::u16string& path) {
      shownInFileManager_.push_back(path);
      // The file manager and opener lambdas always report success, so only the window's own checks
      // can refuse.
      return true;
    };
    edges.openWithSystem = [this](const std::u16string& path) {
      openedWithSystem_.push_back(path);
      return true;
    };
    // A fresh temporary folder, so the dat and the log that tests write there belong to this test
    // alone.
    edges.appFolder = appFolder();
    window_ = &generate::ShowFolderWindow(std::move(edges));
    return *window_;
  }

  void chooseFolder(std::u16string answer) {
    // Queued before the menu command, because the browse lambda takes the answer while the command
    // runs.
    folderAnswers_.push_back(std::move(answer));
    driving::ChooseMenuCommand(*window_);
  }

  void typeTexts(std::u16string_view name, std::u16string_view desc, std::u16string_view author) {
    driving::Type(*window_, kEName, name);
    driving::Type(*window_, kEDesc, desc);
    driving::Type(*window_, kDAuthor, author);
  }

  // Generate on a folder for the emulator "Neo", with the result box answered.
  RunRecord& generate() {
    // Only the first call chooses the folder and types the name; later calls rely on the window
    // keeping both.
    if (runs_.empty()) {
      chooseFolder(u"/roms");
      driving::Type(*window_, kEName, u"Neo");
    }
    driving::Click(*window_, kCommand1);
    // Discards the result box ("1" or "0") so that it cannot reach a later assertion about boxes.
    driving::TakeShownMessageBoxes();
    // The RunRecord lives on the heap behind a shared_ptr, so this reference stays valid while
    // runs_ grows.
    return *runs_.back();
  }

  static void report(RunRecord& run, const std::vector<std::string>& lines) {
    // Delivers the lines at once, as one batch read from the tool's channel.
    run.events.onReports(lines);
  }
  // The first report of DatDesk's own tool, naming the run: the process id's number as its id.
  static std::string hello(const RunRecord& run) { return "datutil 2 " + RunId(run.processId); }

  // The working directory the window is given, and where it looks for the dat and the log.
  std::u16string appFolder() const { return fs::path(folder_.path()).u16string(); }
  std::u16string inAppFolder(std::u16string_view name) const {
    return appFolder() + platform::PathSeparator() + std::u16string(name);
  }
  std::u16string toolPath() const { return inAppFolder(u"datutil.exe"); }
  std::u16string status() const { return window_->control(kLStatus).text(); }
  bool visible(const char* control) const { return driving::IsVisible(*window_, control); }

  platform::TempFolder folder_;
  platform::Form* window_ = nullptr;
  Texts folderAnswers_;
  Texts browseTitles_;
  std::vector<std::shared_ptr<RunRecord>> runs_;
  // Set before open() to make every start fail.
  bool startSucceeds_ = true;
  Texts shownInFileManager_;
  Texts openedWithSystem_;
};

TEST_F(FolderWindowTest, OpensLaidOutAsDesigned) {
  open();
  const driving::WindowTraits traits = driving::Traits(*window_);
  EXPECT_EQ(traits.caption, u"Generate From Folder");
  // With Command1 at {8, 120, 65, 25}, the run controls below start at 8 + 65 + 8 = 81.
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
  } controls[] = {{kEName, {8, 16, 217, 19}},
                  {kEDesc, {8, 56, 217, 19}},
                  {kDAuthor, {8, 96, 217, 19}},
                  {kCommand1, {8, 120, 65, 25}}};
  for (const auto& control : controls) {
    EXPECT_EQ(driving::ControlRect(*window_, control.name), control.place) << control.name;
    EXPECT_FALSE(driving::IsTextClipped(*window_, control.name)) << control.name;
  }
  for (const char* label : {kLabel1, kLabel2, kLabel3}) {
    EXPECT_FALSE(driving::IsTextClipped(*window_, label)) << label;
  }
  EXPECT_EQ(window_->control(kLabel3).text(), u"Author (That's You)");
  // Generate is not the default button, which is why Enter starts nothing.
  EXPECT_FALSE(driving::IsDefaultButton(*window_, kCommand1));
}

TEST_F(FolderWindowTest, TheRunsControlsTakeTheRoomBesideAndBelowGenerate) {
  open();
  for (const char* control : {kPRun, kCStop, kCOpenFolder, kCShowLog}) {
    // Before any run, the bar, Stop and both outcome buttons are hidden.
    EXPECT_FALSE(visible(control)) << control;
  }
  RunRecord& run = generate();
  // Laid out beside Generate on its row: the bar at 81 with width 90 ends at 171, and Stop at 175
  // with width 60 ends at 235.
  EXPECT_EQ(driving::ControlRect(*window_, kPRun), (driving::PixelRect{81, 120, 90, 25}));
  EXPECT_EQ(driving::ControlRect(*window_, kCStop), (driving::PixelRect{175, 120, 60, 25}));
  EXPECT_EQ(driving::AccessibleName(*window_, kPRun), u"Progress");
  const driving::PixelRect oneLine = driving::ControlRect(*window_, kLStatus);
  // The longest outcome breaks into lines within the window.
  report(run, {hello(run), "written 12345 67890 3 Neo.dat", "log-not-written the disk is full"});
  run.events.onEnd(1);
  const driving::PixelRect lines = driving::ControlRect(*window_, kLStatus);
  // 261 is the client width 277 less a margin of 8 on each side.
  EXPECT_EQ(lines.width, 261);
  EXPECT_GT(lines.height, oneLine.height);
  // The wrapped status must end inside the client height of 196.
  EXPECT_LE(lines.top + lines.height, 196);
  // The outcome buttons take the row Stop had: 81 + 82 + 4 = 167, and 167 + 68 = 235, the same
  // right edge as Stop.
  EXPECT_EQ(driving::ControlRect(*window_, kCOpenFolder), (driving::PixelRect{81, 120, 82, 25}));
  EXPECT_EQ(driving::ControlRect(*window_, kCShowLog), (driving::PixelRect{167, 120, 68, 25}));
  for (const char* control : {kCOpenFolder, kCShowLog, kLStatus}) {
    EXPECT_FALSE(driving::IsTextClipped(*window_, control)) << control;
  }
}

// The boxes and Generate keep their order; what a run shows comes after them.
TEST_F(FolderWindowTest, TabVisitsTheBoxesAndGenerateInOrderThenWhatTheRunShows) {
  open();
  const auto expectTabOrder = [this](const std::vector<const char*>& order) {
    // Each check starts from focus on EName, so the first entry of an order is only the start and
    // is never compared.
    window_->control(kEName).setFocus();
    for (size_t i = 1; i < order.size(); ++i) {
      driving::PressKey(*window_, driving::Key::Tab);
      EXPECT_EQ(driving::FocusedControl(*window_), order[i]);
    }
  };
  EXPECT_EQ(driving::FocusedControl(*window_), kEName);
  expectTabOrder({kEName, kCommand1, kEDesc, kDAuthor, kEName});
  RunRecord& run = generate();
  // During a run Stop joins the cycle after the boxes, and after the end the two outcome buttons
  // take its place.
  expectTabOrder({kEName, kCommand1, kEDesc, kDAuthor, kCStop, kEName});
  run.events.onEnd(0);
  expectTabOrder({kEName, kCommand1, kEDesc, kDAuthor, kCOpenFolder, kCShowLog, kEName});
}

TEST_F(FolderWindowTest, GenerateBeforeAnyFolderOnlyReminds) {
  open();
  typeTexts(u"MAME", u"Arcade", u"me");
  driving::Click(*window_, kCommand1);
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  // With no folder chosen, Generate shows only this reminder and starts no run.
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
  typeTexts(u"Neo Geo", u"SNK \"games\"", u"Ann");
  // The access key g is the one in "&Generate".
  driving::PressAccessKey(*window_, 'g');

  ASSERT_EQ(runs_.size(), 1u);
  // Layout: tool path, -A author, -R name, -F description, -o the dat's file name, then the
  // folder; quotes in the description pass through unchanged.
  EXPECT_EQ(runs_[0]->start.arguments,
            (Texts{toolPath(), u"-A", u"Ann", u"-R", u"Neo Geo", u"-F", u"SNK \"games\"", u"-o",
                   u"Neo Geo.dat", u"/roms/neo geo"}));
  EXPECT_EQ(runs_[0]->start.workingDirectory, appFolder());
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"1");
  EXPECT_EQ(shown[0].caption, u"DatDesk");
  // The result box offers OK and Cancel, and its text is 1 when the start succeeded.
  EXPECT_EQ(shown[0].buttons, (Texts{u"OK", u"Cancel"}));
  EXPECT_FALSE(shown[0].hasIcon);

  // Everything stays for another run.
  EXPECT_EQ(window_->control(kEName).text(), u"Neo Geo");
  driving::Click(*window_, kCommand1);
  ASSERT_EQ(runs_.size(), 2u);
  // A second press with nothing changed repeats the same arguments, folder included.
  EXPECT_EQ(runs_[1]->start.arguments, runs_[0]->start.arguments);
}

TEST_F(FolderWindowTest, CancellingTheDialogKeepsTheFolderChosenBefore) {
  open();
  chooseFolder(u"/roms/first");
  // An empty answer means the dialog was cancelled; /roms/first stays chosen.
  chooseFolder(u"");
  driving::Type(*window_, kEName, u"Neo");
  driving::Click(*window_, kCommand1);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0]->start.arguments.back(), u"/roms/first");
}

TEST_F(FolderWindowTest, EmptyDescriptionAndAuthorStillStartTheToolWithEmptyValues) {
  open();
  chooseFolder(u"/roms");
  driving::Type(*window_, kEName, u"N");
  driving::Click(*window_, kCommand1);
  ASSERT_EQ(runs_.size(), 1u);
  // Empty fields stay as empty arguments, so each value keeps its position after its flag.
  EXPECT_EQ(runs_[0]->start.arguments,
            (Texts{toolPath(), u"-A", u"", u"-R", u"N", u"-F", u"", u"-o", u"N.dat", u"/roms"}));
}

// The name becomes the dat's file name: one that names no file, a hidden one or one elsewhere
// starts nothing, and the user is asked for another. Windows names fewer files than Linux: there
// C:x would be a file in drive C's working folder, Sega: Genesis a stream of the file Sega, y.
// the file y, and the box tells what its names may not hold.
TEST_F(FolderWindowTest, GenerateAsksForANameThatCanNameTheDat) {
  // The refusal text and the set of refused names follow the platform's file name rules.
  const bool windows = toolrun::kSystemFileNameRules == toolrun::FileNameRules::kWindows;
  const std::u16string refusal =
      windows ? u"Please type an emulator name that can name a file, without / \\ < > : \" | ? * "
                u"or a dot or a space at its end."
              : u"Please type an emulator name that can name a file, without / or \\.";
  open();
  chooseFolder(u"/roms");
  // Refused on every platform: empty, paths leaving the folder, and control characters.
  Texts refused = {u"", u"../x", u"a/b", u"a\\b", u"two\nlines", u"tab\t"};
  const Texts windowsOnly = {u"C:x",        u"Sega: Genesis", u"y.",    u"y ", u"a<b>",
                             u"say \"hi\"", u"a|b",           u"what?", u"a*"};
  if (windows) refused.insert(refused.end(), windowsOnly.begin(), windowsOnly.end());
  for (const std::u16string& name : refused) {
    window_->control(kEName).setText(name);
    driving::Click(*window_, kCommand1);
    const auto shown = driving::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, refusal);
    EXPECT_EQ(shown[0].caption, u"DatDesk");
    EXPECT_EQ(shown[0].buttons, (Texts{u"OK"}));
    EXPECT_FALSE(shown[0].hasIcon);
  }
  EXPECT_TRUE(runs_.empty());
  // A dot inside a name and letters outside ASCII are accepted.
  Texts taken = {u"Neo Geo \u00FC.v2"};
  if (!windows) taken.insert(taken.end(), windowsOnly.begin(), windowsOnly.end());
  for (const std::u16string& name : taken) {
    window_->control(kEName).setText(name);
    driving::Click(*window_, kCommand1);
    driving::TakeShownMessageBoxes();
    ASSERT_FALSE(runs_.empty());
    // Index 8 is the value after -o in the argument layout checked above.
    EXPECT_EQ(runs_.back()->start.arguments[8], name + u".dat");
  }
  // Each accepted name started exactly one run, and no refused name started any.
  EXPECT_EQ(runs_.size(), taken.size());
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
  driving::Type(*window_, kEName, u"Neo");
  driving::Click(*window_, kCommand1);
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  // A failed start shows 0 in the result box where a successful one shows 1.
  EXPECT_EQ(shown[0].text, u"0");
}

TEST_F(FolderWindowTest, ShowsTheRunOfItsOwnToolFromCountToOutcome) {
  open();
  RunRecord& run = generate();
  EXPECT_TRUE(visible(kPRun) && visible(kCStop));
  // The bar stays at {0, 0} until the tool reports a total.
  EXPECT_EQ(driving::ProgressOf(*window_, kPRun), (driving::Progress{0, 0}));
  EXPECT_EQ(status(), u"Running datutil.exe\u2026");

  report(run, {hello(run), "total 4"});
  EXPECT_EQ(status(), u"Scanning: 0 of 4");
  // Each done line carries the running count, so the last one, 3, sets the bar.
  report(run, {"done 1", "done 3"});
  EXPECT_EQ(driving::ProgressOf(*window_, kPRun), (driving::Progress{3, 4}));
  // Clears the announcements so the check below sees only the one made for the outcome.
  driving::TakeAnnouncements();

  // The written line gives games, ROMs and files left out: 3, 9 and 1 here; with exit status 1 the
  // claim is still shown.
  report(run, {"done 4", "written 3 9 1 Neo.dat"});
  run.events.onEnd(1);
  const std::u16string written = u"Written: Neo.dat: 3 games, 9 ROMs; 1 left out (see the log)";
  EXPECT_EQ(status(), written);
  EXPECT_EQ(driving::TakeAnnouncements().back(), written);
  EXPECT_FALSE(visible(kPRun) || visible(kCStop));
  EXPECT_TRUE(visible(kCOpenFolder) && visible(kCShowLog));
}

TEST_F(FolderWindowTest, StopAsksItsOwnToolAndEndsAnyOtherThePlatformsWay) {
  open();
  RunRecord& own = generate();
  report(own, {hello(own), "total 10"});
  // The run said hello, so Stop asks it through requestStop and neither terminates nor kills it.
  driving::PressAccessKey(*window_, 's');
  EXPECT_EQ(own.stopRequests, 1);
  EXPECT_EQ(own.terminations + own.kills, 0);
  EXPECT_EQ(status(), u"Stopping\u2026");
  report(own, {"done 5", "stopped"});
  // After the tool reports stopped, exit status 143 reads as a plain Stop.
  own.events.onEnd(143);
  EXPECT_EQ(status(), u"Stopped.");

  // No hello this time, so Stop falls back to terminate, and the outcome warns that files may
  // remain.
  RunRecord& other = generate();
  EXPECT_EQ(window_->control(kCStop).text(), u"&Stop");
  driving::Click(*window_, kCStop);
  EXPECT_EQ(other.terminations, 1);
  EXPECT_EQ(other.stopRequests + other.kills, 0);
  EXPECT_EQ(status(), u"Stopping\u2026");
  other.events.onEnd(143);
  EXPECT_EQ(status(), u"Stopped: datutil.exe may have left files behind.");
}

// A tool may ignore the first way; once asked, Stop becomes End Now, which no tool can ignore.
TEST_F(FolderWindowTest, OnceAskedStopOffersToEndTheRunNow) {
  open();
  // Runs both kinds in turn on the same window, the own tool first.
  for (const bool ownTool : {true, false}) {
    SCOPED_TRACE(ownTool ? "own tool" : "another tool");
    RunRecord& run = generate();
    if (ownTool) report(run, {hello(run), "total 10"});
    driving::Click(*window_, kCStop);
    EXPECT_EQ(window_->control(kCStop).text(), u"End &Now");
    EXPECT_FALSE(driving::IsTextClipped(*window_, kCStop));
    driving::PressAccessKey(*window_, 'n');
    // The first press used exactly one gentle way, and the second pressed the access key n from
    // "End &Now" to kill.
    EXPECT_EQ(run.stopRequests + run.terminations, 1);
    EXPECT_EQ(run.kills, 1);
    EXPECT_EQ(status(), u"Ending datutil.exe at once\u2026");
    run.events.onEnd(137);
    EXPECT_EQ(status(), u"Ended at once: datutil.exe may have left files behind.");
  }
  // The next run starts with Stop again.
  generate();
  // The End Now caption does not carry over to a new run.
  EXPECT_EQ(window_->control(kCStop).text(), u"&Stop");
}

TEST_F(FolderWindowTest, AnotherToolIsJudgedByItsStatusAndTheDatItLeaves) {
  open();
  RunRecord& silent = generate();
  // A run that never said hello is judged only by its exit status and by what it left behind.
  silent.events.onEnd(2);
  EXPECT_EQ(status(), u"datutil.exe ended with status 2");

  RunRecord& writing = generate();
  // Written before onEnd, because the window looks for the dat when the run ends.
  std::ofstream(fs::path(inAppFolder(u"Neo.dat"))) << "clrmamepro ( )";
  writing.events.onEnd(0);
  EXPECT_EQ(status(), u"Written: Neo.dat (datutil.exe ended with status 0)");
}

// The window follows the newest run; the older one runs on, unseen.
TEST_F(FolderWindowTest, GenerateDuringARunFollowsTheNewRun) {
  open();
  RunRecord& first = generate();
  report(first, {hello(first), "total 10"});
  RunRecord& second = generate();
  ASSERT_EQ(runs_.size(), 2u);
  EXPECT_FALSE(first.dropped);
  // The first run is neither stopped nor dropped; it keeps running.
  EXPECT_EQ(first.stopRequests + first.terminations, 0);
  EXPECT_EQ(second.start.commandLine, first.start.commandLine);

  EXPECT_EQ(status(), u"Running datutil.exe\u2026");
  report(first, {"done 9"});
  // Reports from the run no longer followed do not move the bar.
  EXPECT_EQ(driving::ProgressOf(*window_, kPRun), (driving::Progress{0, 0}));
  // Held by a run this window did not start, in a process whose id the first run's had: the
  // system gives ids again, and the window is not to follow the first run for it.
  report(second, {hello(second), "held-elsewhere 1000 " + RunId(7) + " Neo.dat",
                  "not-written another run (process 1000) is writing Neo.dat: nothing written"});
  second.events.onEnd(2);
  EXPECT_EQ(status(), u"Not written: another run (process 1000) is writing Neo.dat");
  // Stop is hidden, showing the window did not return to the first run.
  EXPECT_FALSE(visible(kCStop));
}

// Refused because a run of this window writes the dat, the newer run hands the window back to
// it, with its bar and Stop, until its outcome.
TEST_F(FolderWindowTest, AFurtherRunRefusedForTheDatGoesBackToTheRunThatWritesIt) {
  open();
  RunRecord& writing = generate();
  report(writing, {hello(writing), "total 10", "done 2"});
  for (int press = 0; press < 2; ++press) {
    RunRecord& refused = generate();
    // The writing run moves on while the refused run is pending, and its count shows once the
    // window goes back.
    report(writing, {"done " + std::to_string(4 + press)});
    const std::string process = std::to_string(writing.processId);
    // This time both the process id and the run id name the writing run, which tells the window to
    // follow it again.
    report(
        refused,
        {hello(refused), "held-elsewhere " + process + " " + RunId(writing.processId) + " Neo.dat",
         "not-written another run (process " + process + ") is writing Neo.dat: nothing written"});
    refused.events.onEnd(2);
    EXPECT_EQ(status(),
              u"Generate again wrote nothing: this run (process 1000) is writing Neo.dat.");
    EXPECT_TRUE(visible(kPRun) && visible(kCStop));
    // Back on the writing run, with its bar at 4 or 5 of 10.
    EXPECT_EQ(driving::ProgressOf(*window_, kPRun), (driving::Progress{4 + press, 10}));
  }
  driving::Click(*window_, kCStop);
  // Stop now reaches the run the window went back to.
  EXPECT_EQ(writing.stopRequests, 1);
  report(writing, {"done 10", "written 9 9 0 Neo.dat"});
  writing.events.onEnd(0);
  EXPECT_EQ(status(), u"Written: Neo.dat: 9 games, 9 ROMs");
  EXPECT_TRUE(visible(kCShowLog));
}

TEST_F(FolderWindowTest, ClosingTheWindowLeavesTheToolRunning) {
  open();
  RunRecord& run = generate();
  window_->unload();
  // Runs the event loop so the unload is processed before the record is checked.
  driving::ProcessEvents();
  EXPECT_TRUE(run.dropped);
  // Closing drops the run object without asking it to stop or ending it.
  EXPECT_EQ(run.stopRequests + run.terminations, 0);
}

TEST_F(FolderWindowTest, AFailedStartSaysSoOnTheStatusLine) {
  startSucceeds_ = false;
  open();
  generate();
  EXPECT_EQ(status(), u"datutil.exe could not be started.");
  EXPECT_FALSE(visible(kPRun) || visible(kCStop));
}

TEST_F(FolderWindowTest, OpenFolderSelectsTheDatAndShowLogOpensTheLog) {
  open();
  RunRecord& run = generate();
  // Ends without a written line and without any dat in the folder.
  run.events.onEnd(2);
  // Nothing written yet: the folder opens on the log, and there is no log to show.
  std::ofstream(fs::path(inAppFolder(u"datutil.log"))) << "source: /roms";
  driving::PressAccessKey(*window_, 'f');
  EXPECT_EQ(shownInFileManager_, (Texts{inAppFolder(u"datutil.log")}));

  std::ofstream(fs::path(inAppFolder(u"Neo.dat"))) << "clrmamepro ( )";
  driving::Click(*window_, kCOpenFolder);
  // This run never said hello, so its log opens without its first lines being checked against a
  // run id.
  driving::PressAccessKey(*window_, 'l');
  EXPECT_EQ(shownInFileManager_.back(), inAppFolder(u"Neo.dat"));
  EXPECT_EQ(openedWithSystem_, (Texts{inAppFolder(u"datutil.log")}));

  fs::remove(fs::path(inAppFolder(u"datutil.log")));
  driving::Click(*window_, kCShowLog);
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  // With no log present, a box names the folder and nothing is opened.
  EXPECT_EQ(shown[0].text, u"There is no datutil.log in " + appFolder() + u".");
  EXPECT_EQ(openedWithSystem_.size(), 1u);
}

// DatDesk's own tool names its run in the log's opening lines; the log is opened only when
// they name the run shown, as another run may have written datutil.log since. A run that
// writes no log may have had the process id of the one that wrote it.
TEST_F(FolderWindowTest, ShowLogOpensOnlyTheLogOfTheRunShown) {
  open();
  RunRecord& run = generate();
  // This run said hello with the run id for 1000, so its log must name that id to be opened.
  report(run, {hello(run), "not-written cannot read /roms: gone"});
  run.events.onEnd(2);
  const std::u16string another = u"datutil.log now holds another run's log, not this run's.";
  const std::string ours = "run: " + RunId(1000);
  const struct {
    const char* why;
    std::string log;
    std::u16string box;  // none: opened
  } cases[] = {
      {"this run's", "dat: Neo.dat\nprocess: 1000\n" + ours + "\nsource: /roms\n", u""},
      {"this run's, CR LF", "dat: Neo.dat\r\nprocess: 1000\r\n" + ours + "\r\n", u""},
      {"an earlier run's in the same process id",
       "dat: Neo.dat\nprocess: 1000\nrun: " + RunId(999) + "\nsource: /roms\n", another},
      {"another dat", "dat: Neo.dat.dat\nprocess: 1000\n" + ours + "\n", another},
      {"a run id cut short", "dat: Neo.dat\nprocess: 1000\n" + ours.substr(0, 20) + "\n", another},
      {"a log that names the process alone", "dat: Neo.dat\nprocess: 1000\nsource: /roms\n",
       another},
      {"a log of old", "source: /roms\nwritten: Neo.dat\n", another},
      {"empty", "", another},
  };
  const fs::path log = fs::path(inAppFolder(u"datutil.log"));
  for (const auto& test : cases) {
    SCOPED_TRACE(test.why);
    // Binary mode keeps the CR LF case byte for byte.
    std::ofstream(log, std::ios::binary) << test.log;
    // Cleared for each case, so every check sees only what that case opened.
    openedWithSystem_.clear();
    driving::Click(*window_, kCShowLog);
    const auto shown = driving::TakeShownMessageBoxes();
    if (test.box.empty()) {
      EXPECT_TRUE(shown.empty());
      EXPECT_EQ(openedWithSystem_, (Texts{log.u16string()}));
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, test.box);
      EXPECT_TRUE(openedWithSystem_.empty());
    }
  }
}

// A FIFO could keep the viewer, or DatDesk reading its first lines, waiting for ever.
TEST_F(FolderWindowTest, ShowLogSaysWhatALogThatIsNoFileIs) {
  open();
  RunRecord& run = generate();
  run.events.onEnd(0);
  const std::string log = fs::path(inAppFolder(u"datutil.log")).string();
  std::vector<std::pair<std::u16string, std::function<bool()>>> cases = {
      {u"a folder", [&] { return fs::create_directory(log); }}};
  // A FIFO is tried only where the platform's folders can hold one.
  if (platform::FoldersHoldSpecialFiles()) {
    cases.emplace_back(u"a FIFO", [&] { return platform::MakeFifo(log); });
  }
  for (const auto& [what, make] : cases) {
    // Removes the previous case's folder or FIFO so that make() starts from an empty name.
    fs::remove_all(log);
    ASSERT_TRUE(make());
    driving::Click(*window_, kCShowLog);
    const auto shown = driving::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"datutil.log in " + appFolder() + u" is " + what +
                                 u", not a log: DatDesk does not open it.");
  }
  // Neither the folder nor the FIFO was ever handed to the system opener.
  EXPECT_TRUE(openedWithSystem_.empty());
}

}  // namespace
