#include "generate/folder_window.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <string_view>
#include <utility>

#include "generate/dat_state.h"
#include "generate/folder_browse.h"
#include "generate/run_report.h"
#include "generate/run_status.h"
#include "generate/tool_log.h"
#include "platform/desktop_open.h"
#include "platform/form.h"
#include "platform/message_box.h"
#include "toolrun/command_line.h"
#include "toolrun/exit_status.h"
#include "toolrun/file_names.h"
#include "toolrun/tool_log.h"

namespace generate {

namespace {

using namespace folder_controls;
using platform::ControlKind;
using Clock = std::chrono::steady_clock;

// A screen reader says each new status line; while the count moves, one a second is plenty.
constexpr auto kStatusLineEvery = std::chrono::seconds(1);

// The tool's log, whose name is ASCII.
std::u16string LogName() {
  const std::string_view name = toolrun::kLogFileName;
  return {name.begin(), name.end()};
}

// What the box says of a name that cannot name the dat: on Windows also what its file names
// may not hold.
std::u16string NameRefusal() {
  if (toolrun::kSystemFileNameRules == toolrun::FileNameRules::kLinux) {
    return u"Please type an emulator name that can name a file, without / or \\.";
  }
  const std::string_view rule = toolrun::kWindowsNameRule;
  return u"Please type an emulator name that can name a file, without / \\ " +
         std::u16string(rule.begin(), rule.end()) + u".";
}

platform::FormDesign FolderDesign() {
  platform::FormDesign design;
  design.caption = u"Generate From Folder";
  design.clientWidth = 4152;
  design.clientHeight = 2940;
  design.border = platform::FormBorder::Sizable;
  design.menuCommand = platform::MenuCommand{kMnuDatCr, u"Choose Folder for Dat Creation"};
  design.controls = {
      {.name = kEName, .kind = ControlKind::TextBox, .rect = {120, 240, 3252, 288}, .tabIndex = 0},
      {.name = kCommand1,
       .kind = ControlKind::CommandButton,
       .text = u"&Generate",
       .rect = {120, 1800, 972, 372},
       .tabIndex = 1},
      {.name = kEDesc, .kind = ControlKind::TextBox, .rect = {120, 840, 3252, 288}, .tabIndex = 2},
      {.name = kLabel1,
       .kind = ControlKind::Label,
       .text = u"Emulator Name",
       .rect = {120, 0, 1452, 192},
       .tabIndex = 3},
      {.name = kDAuthor,
       .kind = ControlKind::TextBox,
       .rect = {120, 1440, 3252, 288},
       .tabIndex = 4},
      {.name = kLabel2,
       .kind = ControlKind::Label,
       .text = u"Description",
       .rect = {120, 600, 816, 192},
       .tabIndex = 5},
      {.name = kLabel3,
       .kind = ControlKind::Label,
       .text = u"Author (That's You)",
       .rect = {120, 1200, 1356, 192},
       .tabIndex = 6},
      // A run shows the bar and Stop on Generate's row; once it has ended, the buttons that
      // open what it made take their place.
      {.name = kPRun,
       .kind = ControlKind::ProgressBar,
       .text = u"Progress",
       .rect = {1212, 1800, 1356, 372},
       .tabIndex = 7,
       .visible = false},
      {.name = kCStop,
       .kind = ControlKind::CommandButton,
       .text = u"&Stop",
       .rect = {2628, 1800, 900, 372},
       .tabIndex = 8,
       .visible = false},
      {.name = kCOpenFolder,
       .kind = ControlKind::CommandButton,
       .text = u"Open &Folder",
       .rect = {1212, 1800, 1236, 372},
       .tabIndex = 9,
       .visible = false},
      {.name = kCShowLog,
       .kind = ControlKind::CommandButton,
       .text = u"Show &Log",
       .rect = {2508, 1800, 1020, 372},
       .tabIndex = 10,
       .visible = false},
      {.name = kLStatus,
       .kind = ControlKind::Label,
       .rect = {120, 2280, 3912, 252},
       .tabIndex = 11,
       .wraps = true},
  };
  // Each label stands just above its box.
  design.labels = {{kLabel1, kEName}, {kLabel2, kEDesc}, {kLabel3, kDAuthor}};
  return design;
}

// The bar counts in ints: counts past their range are scaled down together.
std::pair<int, int> ProgressUnits(long long done, long long total) {
  if (total <= INT_MAX) return {static_cast<int>(done), static_cast<int>(total)};
  const double scale = static_cast<double>(INT_MAX) / static_cast<double>(total);
  return {static_cast<int>(static_cast<double>(done) * scale), INT_MAX};
}

// How long a note on the status line stands before the followed run's count takes its place.
constexpr auto kNoteStands = std::chrono::seconds(3);

// A run this window started, from its start to its end.
struct FollowedRun {
  std::unique_ptr<platform::ToolRun> run;
  RunReport report;
  Clock::time_point started = Clock::now();
  std::u16string datName;
  std::optional<DatState> datBefore;
  bool ended = false;
  StopTaken stop = StopTaken::kNone;
};

class FolderWindow : public platform::FormCode {
 public:
  FolderWindow(platform::Form& form, FolderWindowEdges edges)
      : form_(form), edges_(std::move(edges)) {
    form_.onMenuCommand([this] { chooseFolder(); });
    form_.control(kCommand1).onClick([this] { generate(); });
    form_.control(kCStop).onClick([this] { stop(); });
    form_.control(kCOpenFolder).onClick([this] { openFolder(); });
    form_.control(kCShowLog).onClick([this] { showLog(); });
  }

 private:
  void chooseFolder() {
    std::u16string chosen = edges_.browseFolderPath(form_, u"Select Source Skin");
    if (!chosen.empty()) DatFolder = std::move(chosen);
  }

  void generate() {
    if (DatFolder.empty()) {
      platform::ShowMessageBox(u"Please select a folder to scan first!",
                               platform::MessageButtons::Ok);
      return;
    }
    // The name becomes the dat's file name in DatDesk's folder, and nowhere else.
    if (!toolrun::CanNameDat(text(kEName))) {
      platform::ShowMessageBox(NameRefusal(), platform::MessageButtons::Ok);
      return;
    }
    const toolrun::CommandLine call = toolrun::CommandLine::ForTool(
        ToolPathIn(edges_.appFolder), text(kDAuthor), text(kEName), text(kEDesc), DatFolder);
    // Earlier runs go on, followed unseen, so that the window can come back to one that holds
    // the dat; those that have ended are done with.
    std::erase_if(runs_, [](const std::unique_ptr<FollowedRun>& run) { return run->ended; });
    auto& run = *runs_.emplace_back(std::make_unique<FollowedRun>());
    run.datName = toolrun::DatFileName(text(kEName));
    run.datBefore = ReadDatState(inAppFolder(run.datName));
    shown_ = &run;
    showRunning(statusLineOf(run));
    run.run = LaunchTool(call, edges_.appFolder, events(run), edges_.startToolRun);
    if (!run.run && !run.ended) showNotStarted(run);
  }

  platform::ToolRunEvents events(FollowedRun& run) {
    return {
        .onReports = [this, &run](const std::vector<std::string>& lines) { report(run, lines); },
        .onEnd = [this, &run](int exitStatus) { end(run, exitStatus); }};
  }

  // The shown run's bar, Stop and status line.
  void showRunning(const std::u16string& line) {
    showProgress(*shown_);
    showButtons(true);
    form_.control(kPRun).setVisible(true);
    form_.control(kCStop).setText(shown_->stop == StopTaken::kNone ? u"&Stop" : u"End &Now");
    setStatusLine(line);
  }

  void showNotStarted(FollowedRun& run) {
    run.ended = true;
    form_.control(kPRun).setVisible(false);
    form_.control(kCStop).setVisible(false);
    setStatusLine(u"datutil.exe could not be started.");
  }

  void showProgress(const FollowedRun& run) {
    // Until the total is known, the bar moves without an end.
    const std::optional<long long> total = run.report.total();
    const auto [done, maximum] = total ? ProgressUnits(run.report.done(), *total) : std::pair{0, 0};
    form_.progressBar(kPRun).setProgress(done, maximum);
  }

  // Only the counts after the last line of the batch are shown.
  void report(FollowedRun& run, const std::vector<std::string>& lines) {
    const bool counted = run.report.total().has_value();
    for (const std::string& line : lines) run.report.take(line);
    if (&run != shown_) return;
    showProgress(run);
    const bool lineDue = Clock::now() - lineShown_ >= lineStands_;
    if (run.stop == StopTaken::kNone && (lineDue || counted != run.report.total().has_value())) {
      setStatusLine(statusLineOf(run));
    }
  }

  std::u16string statusLineOf(const FollowedRun& run) const {
    return RunningLine(run.report, Clock::now() - run.started);
  }

  void end(FollowedRun& run, int exitStatus) {
    run.ended = true;
    if (&run != shown_) return;
    if (FollowedRun* holder = holderOf(run, exitStatus)) return followAgain(*holder);
    const RunEnd runEnd{.exitStatus = exitStatus,
                        .stop = run.stop,
                        .datChanged = ReadDatState(inAppFolder(run.datName)) != run.datBefore,
                        .datName = run.datName};
    form_.control(kPRun).setVisible(false);
    showButtons(false);
    setStatusLine(EndedLine(run.report, runEnd));
  }

  // The run of this window that kept the ended one from its dat, while it still runs: known by
  // its run id, which no other run has, where a process id may have passed on to another.
  FollowedRun* holderOf(const FollowedRun& refused, int exitStatus) {
    const std::optional<RunReport::Refusal> refusal = refused.report.refusal();
    if (exitStatus != toolrun::kNothingWritten || !refusal || refusal->datName != refused.datName)
      return nullptr;
    for (const std::unique_ptr<FollowedRun>& run : runs_) {
      if (!run->ended && run->run && run->report.runId() == refusal->runId) return run.get();
    }
    return nullptr;
  }

  // Says why the newer run wrote nothing, then shows the run that writes the dat.
  void followAgain(FollowedRun& holder) {
    shown_ = &holder;
    showRunning(RefusedAgainLine(holder.run->processId(), holder.datName));
    lineStands_ = kNoteStands;
  }

  // Stop while the tool runs, or the buttons that open what it made once it has ended.
  void showButtons(bool running) {
    form_.control(kCStop).setVisible(running);
    form_.control(kCOpenFolder).setVisible(!running);
    form_.control(kCShowLog).setVisible(!running);
  }

  // The first press asks the tool to stop, the second ends it at once: a tool may not listen.
  void stop() {
    FollowedRun* run = shown_;
    if (!run || run->ended || !run->run) return;
    if (run->stop == StopTaken::kNone) {
      if (run->report.speaksChannel()) {
        run->run->requestStop();
        run->stop = StopTaken::kAsked;
      } else {
        run->run->terminate();
        run->stop = StopTaken::kTerminated;
      }
      form_.control(kCStop).setText(u"End &Now");
      setStatusLine(u"Stopping\u2026");
    } else {
      run->run->kill();
      run->stop = StopTaken::kEndedNow;
      setStatusLine(u"Ending datutil.exe at once\u2026");
    }
  }

  // The dat selected in its folder; the log when no dat is there to select.
  void openFolder() {
    const std::u16string dat = inAppFolder(shown_->datName);
    const std::u16string shown = ReadDatState(dat) ? dat : inAppFolder(LogName());
    if (!edges_.showInFileManager(shown)) {
      platform::ShowMessageBox(u"The file manager could not be opened.",
                               platform::MessageButtons::Ok);
    }
  }

  // Opens the log of the run shown, and no other run's.
  void showLog() {
    const std::u16string log = inAppFolder(LogName());
    std::optional<LogOwner> owner;
    if (shown_->report.speaksChannel()) owner = LogOwner{shown_->datName, shown_->report.runId()};
    const LogCheck check = CheckLog(log, owner);
    switch (check.kind) {
      case LogCheck::Kind::kMissing:
        return say(u"There is no datutil.log in " + edges_.appFolder + u".");
      case LogCheck::Kind::kNotRegular:
        return say(u"datutil.log in " + edges_.appFolder + u" is " + check.whatItIs +
                   u", not a log: DatDesk does not open it.");
      case LogCheck::Kind::kOfAnotherRun:
        return say(u"datutil.log now holds another run's log, not this run's.");
      case LogCheck::Kind::kOfTheRun:
      case LogCheck::Kind::kRegular:
        break;
    }
    if (!edges_.openWithSystem(log)) say(u"datutil.log could not be opened.");
  }

  static void say(const std::u16string& text) {
    platform::ShowMessageBox(text, platform::MessageButtons::Ok);
  }

  void setStatusLine(const std::u16string& line) {
    lineShown_ = Clock::now();
    lineStands_ = kStatusLineEvery;
    form_.control(kLStatus).setText(line);
  }

  std::u16string inAppFolder(const std::u16string& name) const {
    return edges_.appFolder + platform::PathSeparator() + name;
  }

  std::u16string text(const char* box) { return form_.control(box).text(); }

  platform::Form& form_;
  FolderWindowEdges edges_;
  std::u16string DatFolder;  // never shown: the user sees only what was typed
  // Every run started here that may still run, and the one shown, which stays once ended.
  std::vector<std::unique_ptr<FollowedRun>> runs_;
  FollowedRun* shown_ = nullptr;
  Clock::time_point lineShown_;
  Clock::duration lineStands_ = kStatusLineEvery;  // before the count may replace the line
};

}  // namespace

FolderWindowEdges RealEdges() {
  return {.browseFolderPath = BrowseFolderPath,
          .startToolRun = platform::StartToolRun,
          .showInFileManager = platform::ShowInFileManager,
          .openWithSystem = platform::OpenWithSystem,
          .appFolder = platform::ApplicationFolder()};
}

platform::Form& ShowFolderWindow(FolderWindowEdges edges) {
  platform::Form& form = platform::LoadForm(FolderDesign());
  form.adopt(std::make_unique<FolderWindow>(form, std::move(edges)));
  form.show();
  return form;
}

void ChooseAutomatic(platform::Form& chooser) {
  ShowFolderWindow();
  chooser.unload();
}

}  // namespace generate
