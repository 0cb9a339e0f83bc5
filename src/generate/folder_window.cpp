#include "generate/folder_window.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <utility>

#include "generate/command_line.h"
#include "generate/dat_state.h"
#include "generate/folder_browse.h"
#include "generate/run_report.h"
#include "generate/run_status.h"
#include "generate/tool_log.h"
#include "platform/desktop_open.h"
#include "platform/form.h"
#include "platform/message_box.h"
#include "toolrun/exit_status.h"

namespace generate {

namespace {

using platform::ControlKind;
using Clock = std::chrono::steady_clock;

// A screen reader says each new status line; while the count moves, one a second is plenty.
constexpr auto kStatusLineEvery = std::chrono::seconds(1);

constexpr char16_t kLogName[] = u"datutil.log";

platform::FormDesign FolderDesign() {
  platform::FormDesign design;
  design.caption = u"Generate From Folder";
  design.clientWidth = 4152;
  design.clientHeight = 2940;
  design.border = platform::FormBorder::Sizable;
  design.menuCommand = platform::MenuCommand{"mnuDatCr", u"Choose Folder for Dat Creation"};
  design.controls = {
      {"EName", ControlKind::TextBox, u"", {120, 240, 3252, 288}, 0},
      {"Command1", ControlKind::CommandButton, u"&Generate", {120, 1800, 972, 372}, 1},
      {"EDesc", ControlKind::TextBox, u"", {120, 840, 3252, 288}, 2},
      {"Label1", ControlKind::Label, u"Emulator Name", {120, 0, 1452, 192}, 3},
      {"DAuthor", ControlKind::TextBox, u"", {120, 1440, 3252, 288}, 4},
      {"Label2", ControlKind::Label, u"Description", {120, 600, 816, 192}, 5},
      {"Label3", ControlKind::Label, u"Author (That's You)", {120, 1200, 1356, 192}, 6},
      // A run shows the bar and Stop on Generate's row; once it has ended, the buttons that
      // open what it made take their place.
      {"PRun", ControlKind::ProgressBar, u"Progress", {1212, 1800, 1356, 372}, 7, true, false},
      {"CStop", ControlKind::CommandButton, u"&Stop", {2628, 1800, 900, 372}, 8, true, false},
      {"COpenFolder",
       ControlKind::CommandButton,
       u"Open &Folder",
       {1212, 1800, 1236, 372},
       9,
       true,
       false},
      {"CShowLog",
       ControlKind::CommandButton,
       u"Show &Log",
       {2508, 1800, 1020, 372},
       10,
       true,
       false},
      {.name = "LStatus",
       .kind = ControlKind::Label,
       .rect = {120, 2280, 3912, 252},
       .tabIndex = 11,
       .wraps = true},
  };
  // Each label stands just above its box.
  design.labels = {{"Label1", "EName"}, {"Label2", "EDesc"}, {"Label3", "DAuthor"}};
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
    form_.control("Command1").onClick([this] { generate(); });
    form_.control("CStop").onClick([this] { stop(); });
    form_.control("COpenFolder").onClick([this] { openFolder(); });
    form_.control("CShowLog").onClick([this] { showLog(); });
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
    if (!CanNameDat(text("EName"))) {
      platform::ShowMessageBox(
          u"Please type an emulator name that can name a file, without / or \\.",
          platform::MessageButtons::Ok);
      return;
    }
    const std::u16string commandLine = BuildToolCommandLine(
        edges_.appFolder, text("DAuthor"), text("EName"), text("EDesc"), DatFolder);
    // Earlier runs go on, followed unseen, so that the window can come back to one that holds
    // the dat; those that have ended are done with.
    std::erase_if(runs_, [](const std::unique_ptr<FollowedRun>& run) { return run->ended; });
    auto& run = *runs_.emplace_back(std::make_unique<FollowedRun>());
    run.datName = DatFileName(text("EName"));
    run.datBefore = ReadDatState(inAppFolder(run.datName));
    shown_ = &run;
    showRunning(statusLineOf(run));
    run.run = LaunchTool(commandLine, edges_.appFolder, events(run), edges_.startToolRun);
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
    form_.control("PRun").setVisible(true);
    form_.control("CStop").setText(shown_->stop == StopTaken::kNone ? u"&Stop" : u"End &Now");
    setStatusLine(line);
  }

  void showNotStarted(FollowedRun& run) {
    run.ended = true;
    form_.control("PRun").setVisible(false);
    form_.control("CStop").setVisible(false);
    setStatusLine(u"datutil.exe could not be started.");
  }

  void showProgress(const FollowedRun& run) {
    // Until the total is known, the bar moves without an end.
    const std::optional<long long> total = run.report.total();
    const auto [done, maximum] = total ? ProgressUnits(run.report.done(), *total) : std::pair{0, 0};
    form_.progressBar("PRun").setProgress(done, maximum);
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
    form_.control("PRun").setVisible(false);
    showButtons(false);
    setStatusLine(EndedLine(run.report, runEnd));
  }

  // The run of this window that kept the ended one from its dat, while it still runs.
  FollowedRun* holderOf(const FollowedRun& refused, int exitStatus) {
    const std::optional<RunReport::Refusal> refusal = refused.report.refusal();
    if (exitStatus != toolrun::kNothingWritten || !refusal || refusal->datName != refused.datName)
      return nullptr;
    for (const std::unique_ptr<FollowedRun>& run : runs_) {
      if (!run->ended && run->run && run->run->processId() == refusal->processId) return run.get();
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
    form_.control("CStop").setVisible(running);
    form_.control("COpenFolder").setVisible(!running);
    form_.control("CShowLog").setVisible(!running);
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
      form_.control("CStop").setText(u"End &Now");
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
    const std::u16string shown = ReadDatState(dat) ? dat : inAppFolder(kLogName);
    if (!edges_.showInFileManager(shown)) {
      platform::ShowMessageBox(u"The file manager could not be opened.",
                               platform::MessageButtons::Ok);
    }
  }

  // Opens the log of the run shown, and no other run's.
  void showLog() {
    const std::u16string log = inAppFolder(kLogName);
    std::optional<LogOwner> owner;
    if (shown_->report.speaksChannel() && shown_->run) {
      owner = LogOwner{shown_->datName, shown_->run->processId()};
    }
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
    form_.control("LStatus").setText(line);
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
