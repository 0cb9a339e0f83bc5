#include "app/start_window.h"

#include "customlist/custom_window.h"
#include "generate/folder_window.h"
#include "platform/application.h"
#include "platform/form.h"

namespace app {

namespace {

using platform::ControlKind;

platform::FormDesign StartDesign() {
  const platform::FontChoice arial{u"Arial", 7.8};
  const platform::FontChoice msSansSerif{u"MS Sans Serif", 13.8};
  platform::FormDesign design;
  design.caption = u"Choose Your Editor";
  design.clientWidth = 4932;
  design.clientHeight = 2400;
  design.border = platform::FormBorder::FixedToolWindow;
  design.font = arial;
  design.controls = {
      {"Label1",
       ControlKind::Label,
       u"What would you like to do?",
       {720, 240, 3420, 348},
       0,
       true,
       true,
       false,
       msSansSerif},
      {"Command1", ControlKind::CommandButton, u"Auto Generate a Dat", {240, 840, 1692, 492}, 1},
      {"Command2",
       ControlKind::CommandButton,
       u"Manually Create a lst File",
       {2760, 840, 1692, 492},
       2},
      {"Label2",
       ControlKind::Label,
       u"(Only for a single Folder of Zips)",
       {0, 1440, 2208, 192},
       3},
      {"Label3", ControlKind::Label, u"(Best for pc gamelists, ect.)", {2640, 1440, 1932, 192}, 4},
  };
  return design;
}

}  // namespace

platform::Form& ShowStartWindow() {
  platform::InitCommonControls();
  platform::Form& start = platform::LoadForm(StartDesign());
  start.control("Command1").onClick([&start] { generate::ChooseAutomatic(start); });
  start.control("Command2").onClick([&start] { customlist::ChooseManual(start); });
  start.show();
  return start;
}

}  // namespace app
