#include "generate/folder_window.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>

#include "generate/command_line.h"
#include "generate/dat_state.h"
#include "generate/folder_browse.h"
#include "generate/run_report.h"
#include "generate/run_status.h"
#include "platform/desktop_open.h"
#include "platform/form.h"
#include "platform/message_box.h"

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
      {"PRun", ControlKind::ProgressBar, u"Progress", {1212, 1800, 1476, 372}, 7, true, false},
      {"CStop", ControlKind::CommandButton, u"&Stop", {2748, 1800, 780, 372}, 8, true, false},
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

int ProgressUnits(long long count) { return static_cast<int>(std::min<long long>(count, INT_MAX)); }

// The run the window shows, from its start to its end.
struct FollowedRun {
  RunReport report;
  Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> lineShown;
  std::u16string datName;
  std::optional<DatState> datBefore;
  bool ended = false;
  bool stopAsked = false;
  bool terminated = false;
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
    // An earlier run goes on unwatched: only the newest one is shown.
    run_.reset();
    followed_ = FollowedRun{};
    followed_.datName = DatFileName(text("EName"));
    followed_.datBefore = ReadDatState(inAppFolder(followed_.datName));
    showRunning();
    run_ = LaunchTool(commandLine, edges_.appFolder, events(), edges_.startToolRun);
    if (!run_) showNotStarted();
  }

  platform::ToolRunEvents events() {
    return {.onReports =
                [this](const std::vector<std::string>& lines) {
                  for (const std::string& line : lines) report(line);
                },
            .onEnd = [this](int exitStatus) { end(exitStatus); }};
  }

  void showRunning() {
    form_.progressBar("PRun").setProgress(0, 0);
    showButtons(true);
    form_.control("PRun").setVisible(true);
    setStatusLine(RunningLine(followed_.report, {}));
  }

  void showNotStarted() {
    followed_.ended = true;
    form_.control("PRun").setVisible(false);
    form_.control("CStop").setVisible(false);
    setStatusLine(u"datutil.exe could not be started.");
  }

  void report(std::string_view line) {
    const bool counted = followed_.report.total().has_value();
    followed_.report.take(line);
    const RunReport& report = followed_.report;
    if (report.total()) {
      form_.progressBar("PRun").setProgress(ProgressUnits(report.done()),
                                            ProgressUnits(*report.total()));
    }
    const bool lineDue =
        !followed_.lineShown || Clock::now() - *followed_.lineShown >= kStatusLineEvery;
    if (!followed_.stopAsked && (lineDue || counted != report.total().has_value())) {
      setStatusLine(RunningLine(report, Clock::now() - followed_.started));
    }
  }

  void end(int exitStatus) {
    followed_.ended = true;
    const RunEnd runEnd{
        .exitStatus = exitStatus,
        .stop = followed_.terminated ? StopTaken::kTerminated : StopTaken::kNone,
        .datChanged = ReadDatState(inAppFolder(followed_.datName)) != followed_.datBefore,
        .datName = followed_.datName};
    form_.control("PRun").setVisible(false);
    showButtons(false);
    setStatusLine(EndedLine(followed_.report, runEnd));
  }

  // Stop while the tool runs, or the buttons that open what it made once it has ended.
  void showButtons(bool running) {
    form_.control("CStop").setVisible(running);
    form_.control("COpenFolder").setVisible(!running);
    form_.control("CShowLog").setVisible(!running);
  }

  void stop() {
    if (!run_ || followed_.ended) return;
    if (followed_.report.speaksChannel()) {
      run_->requestStop();
      followed_.stopAsked = true;
      setStatusLine(u"Stopping\u2026");
    } else {
      run_->terminate();
      followed_.terminated = true;
    }
  }

  // The dat selected in its folder; the log when no dat is there to select.
  void openFolder() {
    const std::u16string dat = inAppFolder(followed_.datName);
    const std::u16string shown = ReadDatState(dat) ? dat : inAppFolder(kLogName);
    if (!edges_.showInFileManager(shown)) {
      platform::ShowMessageBox(u"The file manager could not be opened.",
                               platform::MessageButtons::Ok);
    }
  }

  void showLog() {
    const std::u16string log = inAppFolder(kLogName);
    if (!ReadDatState(log)) {
      platform::ShowMessageBox(u"There is no datutil.log in " + edges_.appFolder + u".",
                               platform::MessageButtons::Ok);
    } else if (!edges_.openWithSystem(log)) {
      platform::ShowMessageBox(u"datutil.log could not be opened.", platform::MessageButtons::Ok);
    }
  }

  void setStatusLine(const std::u16string& line) {
    followed_.lineShown = Clock::now();
    form_.control("LStatus").setText(line);
  }

  std::u16string inAppFolder(const std::u16string& name) const {
    return edges_.appFolder + platform::PathSeparator() + name;
  }

  std::u16string text(const char* box) { return form_.control(box).text(); }

  platform::Form& form_;
  FolderWindowEdges edges_;
  std::u16string DatFolder;  // never shown: the user sees only what was typed
  FollowedRun followed_;
  std::unique_ptr<platform::ToolRun> run_;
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
