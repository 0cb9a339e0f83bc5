#include "generate/folder_window.h"

#include "generate/command_line.h"
#include "generate/folder_browse.h"
#include "generate/launch.h"
#include "platform/form.h"
#include "platform/message_box.h"

namespace generate {

namespace {

using platform::ControlKind;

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
  };
  // Each label stands just above its box.
  design.labels = {{"Label1", "EName"}, {"Label2", "EDesc"}, {"Label3", "DAuthor"}};
  return design;
}

class FolderWindow : public platform::FormCode {
 public:
  FolderWindow(platform::Form& form, FolderWindowEdges edges)
      : form_(form), edges_(std::move(edges)) {
    form_.onMenuCommand([this] { chooseFolder(); });
    form_.control("Command1").onClick([this] { generate(); });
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
    const std::u16string appFolder = platform::ApplicationFolder();
    const std::u16string commandLine =
        BuildToolCommandLine(appFolder, text("DAuthor"), text("EName"), text("EDesc"), DatFolder);
    LaunchTool(commandLine, appFolder, edges_.startProcess);
  }

  std::u16string text(const char* box) { return form_.control(box).text(); }

  platform::Form& form_;
  FolderWindowEdges edges_;
  std::u16string DatFolder;  // never shown: the user sees only what was typed
};

}  // namespace

FolderWindowEdges RealEdges() { return {BrowseFolderPath, platform::StartDetachedProcess}; }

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
