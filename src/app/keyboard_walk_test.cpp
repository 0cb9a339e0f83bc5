// Every window worked with the keyboard alone, as by a user who cannot use a mouse: Tab
// reaches each control in turn, and each reached control is named as its label or caption
// reads and does its work from the keyboard.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "app/start_window.h"
#include "customlist/custom_window.h"
#include "generate/folder_window.h"
#include "platform/form.h"
#include "testing/driving.h"
#include "testing/temp_folder.h"

namespace {

namespace driving = platform::driving;
using driving::Key;
using Texts = std::vector<std::u16string>;

// A run that is never asked anything: the walk only looks at what the window shows of it.
class SilentRun : public platform::ToolRun {
 public:
  // Every override does nothing and the process id is 0, so a run started by the generation window
  // can only be ended from the test, through the events it was handed.
  long long processId() const override { return 0; }
  void requestStop() override {}
  void terminate() override {}
  void kill() override {}
};

// One tab stop: the control that must hold focus there and the name it must expose to assistive
// tools.
struct Stop {
  const char* control;
  std::u16string accessibleName;
};

// Tabs once round the window from the focused control, checking each stop and typing into
// the text boxes among them; ends back on the first stop.
void WalkRound(platform::Form& form, const std::vector<Stop>& stops,
               const std::map<std::string, std::u16string>& typed = {}) {
  // Runs one step more than there are stops, and the modulo wraps that last step to the first
  // stop. With four stops, steps 0 to 3 check and leave each stop, and step 4 checks that Tab from
  // the last stop lands on the first again.
  for (size_t i = 0; i <= stops.size(); ++i) {
    const Stop& stop = stops[i % stops.size()];
    // An assert here ends the walk at the first wrong stop, because every later stop would be off
    // by one as well.
    ASSERT_EQ(driving::FocusedControl(form), stop.control) << "stop " << i;
    EXPECT_EQ(driving::AccessibleName(form, stop.control), stop.accessibleName) << stop.control;
    // The wrap-around step only checks, so the walk ends with focus back on the first stop.
    if (i < stops.size()) {
      // Only stops named in typed get text, and the text is typed before Tab leaves them, so it is
      // in the box when later steps act.
      if (auto text = typed.find(stop.control); text != typed.end()) {
        driving::Type(form, stop.control, text->second);
      }
      driving::PressKey(form, Key::Tab);
    }
  }
}

// Presses Tab at most 20 times until the control has focus, so a control that Tab never reaches
// fails the assert instead of looping forever.
void TabTo(platform::Form& form, const char* control) {
  for (int i = 0; i < 20 && driving::FocusedControl(form) != control; ++i) {
    driving::PressKey(form, Key::Tab);
  }
  ASSERT_EQ(driving::FocusedControl(form), control);
}

// Each button is tried with a different key, Space for the automatic choice and Enter for the
// manual one, and each case names the caption of the window it must open.
TEST(KeyboardWalk, ChooserTabsBetweenItsChoicesAndEitherKeyPicksOne) {
  const struct {
    const char* button;
    Key key;
    std::u16string opens;
  } cases[] = {{app::start_controls::kCommand1, Key::Space, u"Generate From Folder"},
               {app::start_controls::kCommand2, Key::Enter, u"Manual Dat Creation"}};
  platform::TempFolder folder;  // the editor reads custom.lst here
  platform::WorkingDirectory workingDirectory(folder.path());
  // Each case shows a fresh chooser, because the previous choice unloaded it.
  for (const auto& pick : cases) {
    SCOPED_TRACE(pick.button);
    platform::Form& start = app::ShowStartWindow();
    WalkRound(start, {{app::start_controls::kCommand1, u"Auto Generate a Dat"},
                      {app::start_controls::kCommand2, u"Manually Create a lst File"}});
    // Label2 is no tab stop, yet its accessible name must still read as its text.
    EXPECT_EQ(driving::AccessibleName(start, app::start_controls::kLabel2),
              u"(Only for a single Folder of Zips)");
    TabTo(start, pick.button);
    driving::PressKey(start, pick.key);
    driving::ProcessEvents();
    // The choice must leave only the chosen window loaded; unloading it lets the next case start
    // from none.
    const std::vector<platform::Form*> open = platform::LoadedForms();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(driving::Traits(*open[0]).caption, pick.opens);
    open[0]->unload();
    driving::ProcessEvents();
  }
}

TEST(KeyboardWalk, GenerationWindowFromTypingThroughTheMenuToTheToolStart) {
  Texts titles;
  std::vector<platform::ProcessStart> starts;
  platform::ToolRunEvents runEvents;
  generate::FolderWindowEdges edges;
  // Stands in for the folder dialog: it records each title it is shown and always answers the same
  // folder.
  edges.browseFolderPath = [&titles](platform::Form&, const std::u16string& title) {
    titles.push_back(title);
    return std::u16string(u"/roms/neo geo");
  };
  // Records the command line and keeps the run's events so the test can end the run later.
  edges.startToolRun = [&](const platform::ProcessStart& start, platform::ToolRunEvents events) {
    starts.push_back(start);
    runEvents = std::move(events);
    return std::make_unique<SilentRun>();
  };
  Texts opened;
  // Records each folder the window asks to show and reports success.
  edges.showInFileManager = [&opened](const std::u16string& path) {
    opened.push_back(path);
    return true;
  };
  edges.appFolder = u"/opt/DatDesk";
  platform::Form& window = generate::ShowFolderWindow(std::move(edges));

  // The tab order follows the tab indices, not the layout, so Generate comes second. Three boxes
  // are filled on the way.
  WalkRound(window,
            {{generate::folder_controls::kEName, u"Emulator Name"},
             {generate::folder_controls::kCommand1, u"Generate"},
             {generate::folder_controls::kEDesc, u"Description"},
             {generate::folder_controls::kDAuthor, u"Author (That's You)"}},
            {{generate::folder_controls::kEName, u"Neo Geo"},
             {generate::folder_controls::kEDesc, u"SNK games"},
             {generate::folder_controls::kDAuthor, u"Ann"}});

  // Generate without a chosen folder must only show a reminder.
  TabTo(window, generate::folder_controls::kCommand1);
  driving::PressKey(window, Key::Space);
  const auto reminder = driving::TakeShownMessageBoxes();
  ASSERT_EQ(reminder.size(), 1u);
  EXPECT_EQ(reminder[0].text, u"Please select a folder to scan first!");

  // Alt moves into the menu bar, whose one command Enter chooses.
  driving::PressKey(window, Key::Alt);
  // The folder dialog must have been asked once, with this title, and focus must be back on
  // Generate.
  driving::PressKey(window, Key::Enter);
  EXPECT_EQ(titles, (Texts{u"Select Source Skin"}));
  ASSERT_EQ(driving::FocusedControl(window), generate::folder_controls::kCommand1);

  // The first argument is left out of the comparison. The rest must pass author, name,
  // description, an output file named after the name with .dat added, and the chosen folder last.
  driving::PressKey(window, Key::Space);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(std::vector(starts[0].arguments.begin() + 1, starts[0].arguments.end()),
            (Texts{u"-A", u"Ann", u"-R", u"Neo Geo", u"-F", u"SNK games", u"-o", u"Neo Geo.dat",
                   u"/roms/neo geo"}));
  // Starting the run must show exactly one message box, reading "1".
  const auto result = driving::TakeShownMessageBoxes();
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].text, u"1");

  // What the run shows comes last in the round.
  const std::vector<Stop> fields = {{generate::folder_controls::kCommand1, u"Generate"},
                                    {generate::folder_controls::kEDesc, u"Description"},
                                    {generate::folder_controls::kDAuthor, u"Author (That's You)"},
                                    {generate::folder_controls::kEName, u"Emulator Name"}};
  // The walk starts on Generate, where focus stayed after the run began. The Stop button is
  // inserted at index 3, after the Author box and just before the round wraps to Emulator Name.
  std::vector<Stop> running = fields;
  running.insert(running.begin() + 3, {generate::folder_controls::kCStop, u"Stop"});
  WalkRound(window, running);
  // Ending the run through the kept events, with 0, must swap Stop for the Open Folder and Show
  // Log buttons at the same place in the round.
  runEvents.onEnd(0);
  std::vector<Stop> ended = fields;
  ended.insert(ended.begin() + 3, {{generate::folder_controls::kCOpenFolder, u"Open Folder"},
                                   {generate::folder_controls::kCShowLog, u"Show Log"}});
  WalkRound(window, ended);
  // Open Folder pressed with Space must ask the file manager exactly once.
  TabTo(window, generate::folder_controls::kCOpenFolder);
  driving::PressKey(window, Key::Space);
  EXPECT_EQ(opened.size(), 1u);
}

// folder_ is declared first because workingDirectory_ is initialized from its path; members are
// built in declaration order and destroyed in reverse.
class EditorKeyboardWalk : public testing::Test {
 protected:
  // Reads custom.lst in binary mode so its line endings reach the comparison unchanged.
  std::string savedList() {
    std::ifstream file(folder_.file("custom.lst"), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  platform::TempFolder folder_;
  platform::WorkingDirectory workingDirectory_{folder_.path()};
};

TEST_F(EditorKeyboardWalk, TypesAddsSelectsDeletesAndSaves) {
  platform::Form& window = customlist::ShowCustomWindow();
  EXPECT_EQ(driving::AccessibleName(window, customlist::controls::kEmu),
            u"Emulator");  // disabled: never reached

  // The CloneOf box is left empty here; Add fills it from the rom name, as the first expected line
  // shows.
  WalkRound(window,
            {{customlist::controls::kDesc, u"Game Name"},
             {customlist::controls::kRom, u"Rom Name"},
             {customlist::controls::kClone, u"CloneOf"},
             {customlist::controls::kYear, u"Year"},
             {customlist::controls::kVer, u"Version added"},
             {customlist::controls::kManu, u"Manufacturer"},
             {customlist::controls::kCat, u"Game Category"},
             {customlist::controls::kAdd, u"Add"},
             {customlist::controls::kDelete, u"Delete"},
             {customlist::controls::kSave, u"Save"},
             {customlist::controls::kUserDat, u"Custom List So Far"}},
            {{customlist::controls::kDesc, u"Pac-Man"},
             {customlist::controls::kRom, u"pacman"},
             {customlist::controls::kYear, u"1980"},
             {customlist::controls::kVer, u"0.36"},
             {customlist::controls::kManu, u"Namco"},
             {customlist::controls::kCat, u"Maze"}});
  // Pressing Add must move focus back to Game Name, ready for the next entry.
  TabTo(window, customlist::controls::kAdd);
  driving::PressKey(window, Key::Space);
  ASSERT_EQ(driving::FocusedControl(window), customlist::controls::kDesc);

  // Enter presses Add because Add is the window's default button. Galaxian gets its rom name as
  // clone, but Dig Dug gets none, because Add cleared the Rom box and the box was not typed into
  // again.
  driving::Type(window, customlist::controls::kDesc, u"Galaxian");
  driving::PressKey(window, Key::Tab);
  driving::Type(window, customlist::controls::kRom, u"galaxian");
  driving::PressKey(window, Key::Enter);
  driving::Type(window, customlist::controls::kDesc, u"Dig Dug");
  driving::PressKey(window, Key::Enter);
  // Fields run rom, name, year, manufacturer, clone, emulator, category and version, each followed
  // by a bar. The emulator is always Custom.
  EXPECT_EQ(driving::Items(window, customlist::controls::kUserDat),
            (Texts{u"pacman|Pac-Man|1980|Namco|pacman|Custom|Maze|0.36|",
                   u"galaxian|Galaxian|||galaxian|Custom|||", u"|Dig Dug||||Custom|||"}));

  // Whether the first Down selects the first entry or the second depends on the toolkit; the
  // third stays on the last entry either way.
  TabTo(window, customlist::controls::kUserDat);
  driving::PressKey(window, Key::Down);
  driving::PressKey(window, Key::Down);
  driving::PressKey(window, Key::Down);
  // Three Downs must end on the last entry, index 2, and Up must step back to Galaxian at index 1.
  EXPECT_EQ(window.listBox(customlist::controls::kUserDat).selectedIndex(), 2);
  driving::PressKey(window, Key::Up);
  EXPECT_EQ(window.listBox(customlist::controls::kUserDat).selectedIndex(), 1);
  // Alt with e presses D&elete, removing Galaxian, and Alt with s presses &Save. The file then
  // holds each remaining line in quotes, ending in CR LF.
  driving::PressAccessKey(window, 'e');
  driving::PressAccessKey(window, 's');
  EXPECT_EQ(savedList(),
            "\"pacman|Pac-Man|1980|Namco|pacman|Custom|Maze|0.36|\"\r\n"
            "\"|Dig Dug||||Custom|||\"\r\n");
}

// Double-clicking an entry changes the button's caption to &Update, whose accessible name drops
// the ampersand. Pressing it with Alt and u must change the name back to Add.
TEST_F(EditorKeyboardWalk, TheAddButtonIsNamedByTheModeItsCaptionShows) {
  platform::Form& window = customlist::ShowCustomWindow();
  driving::Type(window, customlist::controls::kRom, u"pacman");
  driving::PressKey(window, Key::Enter);
  driving::DoubleClickItem(window, customlist::controls::kUserDat, 0);
  EXPECT_EQ(driving::AccessibleName(window, customlist::controls::kAdd), u"Update");
  driving::PressAccessKey(window, 'u');
  EXPECT_EQ(driving::AccessibleName(window, customlist::controls::kAdd), u"Add");
}

}  // namespace
