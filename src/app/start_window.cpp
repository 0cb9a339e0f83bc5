/*
 * Builds the chooser window from a design table measured in twips, then connects its two buttons.
 * One opens the generation window and the other the list editor, and each hands over the chooser
 * so it can be closed. ShowStartWindow prepares the common controls before loading the form, and
 * it shows the form only after both handlers are attached.
 */
#include "app/start_window.h"

#include "customlist/custom_window.h"
#include "generate/folder_window.h"
#include "platform/application.h"
#include "platform/form.h"

namespace app {

namespace {

using namespace start_controls;
using platform::ControlKind;

platform::FormDesign StartDesign() {
  // Only the question label uses the larger MS Sans Serif; every other control takes the form's
  // Arial.
  const platform::FontChoice arial{u"Arial", 7.8};
  const platform::FontChoice msSansSerif{u"MS Sans Serif", 13.8};
  platform::FormDesign design;
  design.caption = u"Choose Your Editor";
  design.clientWidth = 4932;
  design.clientHeight = 2400;
  // A fixed tool window: no resizing, no system menu or window buttons, and no taskbar entry, as
  // the chooser's tests expect.
  design.border = platform::FormBorder::FixedToolWindow;
  design.font = arial;
  // Tab indices follow the table's order. Only the two buttons are reached by Tab, and the first
  // has focus when the window opens.
  design.controls = {
      {.name = kLabel1,
       .kind = ControlKind::Label,
       .text = u"What would you like to do?",
       .rect = {720, 240, 3420, 348},
       .tabIndex = 0,
       .font = msSansSerif},
      {.name = kCommand1,
       .kind = ControlKind::CommandButton,
       .text = u"Auto Generate a Dat",
       .rect = {240, 840, 1692, 492},
       .tabIndex = 1},
      {.name = kCommand2,
       .kind = ControlKind::CommandButton,
       .text = u"Manually Create a lst File",
       .rect = {2760, 840, 1692, 492},
       .tabIndex = 2},
      {.name = kLabel2,
       .kind = ControlKind::Label,
       .text = u"(Only for a single Folder of Zips)",
       .rect = {0, 1440, 2208, 192},
       .tabIndex = 3},
      {.name = kLabel3,
       .kind = ControlKind::Label,
       .text = u"(Best for pc gamelists, ect.)",
       .rect = {2640, 1440, 1932, 192},
       .tabIndex = 4},
  };
  return design;
}

}  // namespace

platform::Form& ShowStartWindow() {
  platform::InitCommonControls();
  platform::Form& start = platform::LoadForm(StartDesign());
  // Each handler captures the form by reference and passes it on, so the chosen window can unload
  // the chooser.
  start.control(kCommand1).onClick([&start] { generate::ChooseAutomatic(start); });
  start.control(kCommand2).onClick([&start] { customlist::ChooseManual(start); });
  start.show();
  return start;
}

}  // namespace app
