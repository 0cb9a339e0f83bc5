/*
 * Drives the list editor window the way a user does and checks the window and the bytes of
 * custom.lst. Each test runs in a fresh temporary folder that is also the working directory, so
 * the editor finds custom.lst there. The fixture writes the list as raw bytes, opens the editor
 * with any message boxes answered, and reads the boxes, the list and the saved file back. Later
 * fixtures reopen the editor to close it through the window system, and run one parameterised test
 * on list files the editor must neither read nor replace.
 */
#include "customlist/custom_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>

#include "platform/form.h"
#include "testing/driving.h"
#include "testing/eight_bit_fixture.h"
#include "testing/file_fixture.h"
#include "testing/non_regular_files.h"
#include "testing/temp_folder.h"

namespace {

using namespace customlist::controls;

namespace driving = platform::driving;
using driving::Key;
using Items = std::vector<std::u16string>;

class CustomWindowTest : public testing::Test {
 protected:
  void writeList(const std::string& bytes) {
    // Binary mode, so the bytes reach the file exactly as given and a test can spell out the CR LF
    // line ends itself.
    std::ofstream(folder_.file("custom.lst"), std::ios::binary) << bytes;
  }

  std::string readList() {
    // Binary as well, so the returned string is compared byte for byte with what Save is expected
    // to write, CR LF included.
    std::ifstream file(folder_.file("custom.lst"), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  platform::Form& open() {
    platform::Form* form = nullptr;
    // Opening inside AnswerMessageBoxes lets a message box shown while the list loads be answered
    // instead of blocking. The boxes shown are then read with TakeShownMessageBoxes.
    driving::AnswerMessageBoxes([&] { form = &customlist::ShowCustomWindow(); });
    return *form;
  }

  // Goes through window_, so it may only be called once a test has stored the opened window there.
  std::u16string text(const char* box) { return window_->control(box).text(); }
  Items items() { return driving::Items(*window_, kUserDat); }

  // Types a game into the boxes in the order a user tabs through them.
  void typeGame(std::u16string_view rom, std::u16string_view desc, std::u16string_view year,
                std::u16string_view manu, std::u16string_view clone, std::u16string_view cat,
                std::u16string_view ver) {
    // The argument order is the field order of an entry, rom|desc|year|manu|clone|emu|cat|ver|,
    // while the typing follows the tab order, which starts in Desc.
    driving::Type(*window_, kDesc, desc);
    driving::Type(*window_, kRom, rom);
    driving::Type(*window_, kClone, clone);
    driving::Type(*window_, kYear, year);
    driving::Type(*window_, kVer, ver);
    driving::Type(*window_, kManu, manu);
    driving::Type(*window_, kCat, cat);
  }

  std::vector<std::u16string> editedBoxes() {
    std::vector<std::u16string> texts;
    // Same field order as the typeGame arguments, so a test can compare against what it typed. Emu
    // is left out because the tests check it on its own.
    for (const char* box : {kRom, kDesc, kYear, kManu, kClone, kCat, kVer}) {
      texts.push_back(text(box));
    }
    return texts;
  }

  platform::TempFolder folder_;
  // Declared after folder_ because members are built in declaration order, and this one needs
  // folder_.path() to exist.
  platform::WorkingDirectory workingDirectory_{folder_.path()};
  platform::Form* window_ = nullptr;
};

TEST_F(CustomWindowTest, OpensLaidOutAsDesigned) {
  // A game of a usual length, whose row in the list must show whole.
  writeList("\"pacman|Pac-Man|1980|Namco||Custom|Maze||\"\r\n");
  window_ = &open();
  const driving::WindowTraits traits = driving::Traits(*window_);
  EXPECT_EQ(traits.caption, u"Manual Dat Creation");
  // At 15 twips per pixel, 5136 / 15 = 342.4 and 4212 / 15 = 280.8, which round to 342 by 281.
  EXPECT_EQ(traits.clientWidth, 342);  // 5136 x 4212 twips
  EXPECT_EQ(traits.clientHeight, 281);
  EXPECT_TRUE(traits.resizable);
  EXPECT_TRUE(traits.minimizeButton && traits.maximizeButton && traits.closeButton);
  EXPECT_TRUE(traits.inTaskbar);
  EXPECT_FALSE(traits.hasMenuBar);

  // Each place is x, y, width, height in client pixels; for example Clone at x 88 is 65 wide,
  // which leaves a gap before Year at x 168.
  const struct {
    const char* name;
    driving::PixelRect place;
  } controls[] = {
      {kEmu, {8, 16, 329, 19}},      {kDesc, {8, 56, 329, 19}},   {kRom, {8, 96, 65, 19}},
      {kClone, {88, 96, 65, 19}},    {kYear, {168, 96, 65, 19}},  {kVer, {248, 96, 65, 19}},
      {kManu, {8, 136, 169, 19}},    {kCat, {192, 136, 145, 19}}, {kAdd, {32, 168, 65, 17}},
      {kDelete, {144, 168, 65, 17}}, {kSave, {256, 168, 65, 17}}, {kUserDat, {8, 208, 329, 54}},
  };
  for (const auto& control : controls) {
    EXPECT_EQ(driving::ControlRect(*window_, control.name), control.place) << control.name;
    EXPECT_FALSE(driving::IsTextClipped(*window_, control.name)) << control.name;
  }
  const char16_t* labels[] = {u"Emulator",     u"Game Name",     u"Rom Name",
                              u"CloneOf",      u"Year",          u"Version added",
                              u"Manufacturer", u"Game Category", u"Custom List So Far"};
  // The nine labels of the Emulator control array, looked up by their indexed names and checked in
  // the order of labels.
  for (int i = 0; i < 9; ++i) {
    const std::string name = "Emulator(" + std::to_string(i) + ")";
    EXPECT_EQ(window_->control(name).text(), labels[i]);
    EXPECT_FALSE(driving::IsTextClipped(*window_, name)) << name;
  }
  EXPECT_EQ(text(kEmu), u"Custom");
  EXPECT_FALSE(driving::IsEnabled(*window_, kEmu));
  EXPECT_TRUE(driving::IsDefaultButton(*window_, kAdd));
  EXPECT_EQ(text(kAdd), u"&Add");
}

TEST_F(CustomWindowTest, TabVisitsTheControlsInOrderStartingInDesc) {
  window_ = &open();
  // Ends in Desc again, so the eleven Tab presses also check that focus wraps around from the list
  // to the first box.
  const char* order[] = {kDesc, kRom, kClone,  kYear, kVer,     kManu,
                         kCat,  kAdd, kDelete, kSave, kUserDat, kDesc};
  EXPECT_EQ(driving::FocusedControl(*window_), order[0]);
  for (size_t i = 1; i < std::size(order); ++i) {
    driving::PressKey(*window_, Key::Tab);
    const std::string focused = driving::FocusedControl(*window_);
    EXPECT_EQ(focused, order[i]);
    // Enter goes to a focused button, and to Add from anywhere else; the looks follow.
    const bool onOtherButton = focused == kDelete || focused == kSave;
    EXPECT_EQ(driving::IsDefaultButton(*window_, kAdd), !onOtherButton) << focused;
  }
}

TEST_F(CustomWindowTest, LoadsTheSavedListInFileOrder) {
  // The entries are out of alphabetical order and have different emulators, so the test shows that
  // loading neither sorts nor filters.
  writeList("\"b|||||Custom|||\"\r\n\"a|||||MAME|||\"\r\n");
  window_ = &open();
  EXPECT_EQ(items(), (Items{u"b|||||Custom|||", u"a|||||MAME|||"}));
  EXPECT_TRUE(driving::TakeShownMessageBoxes().empty());
}

TEST_F(CustomWindowTest, TellsWhyAnUnreadableListWasNotLoaded) {
  // A folder under the list's name makes the read fail, and the message carries the system's
  // reason text.
  std::filesystem::create_directory(folder_.file("custom.lst"));
  window_ = &open();
  EXPECT_TRUE(items().empty());
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Could not read custom.lst: Is a directory");
  EXPECT_EQ(shown[0].caption, u"DatDesk");
  EXPECT_EQ(shown[0].buttons, (Items{u"OK"}));
  EXPECT_FALSE(shown[0].hasIcon);
}

TEST_F(CustomWindowTest, AddAppendsTheGameClearsTheBoxesAndReturnsToDesc) {
  window_ = &open();
  typeGame(u"pacman", u"Pac-Man", u"1980", u"Namco", u"puckman", u"Maze", u"0.36");
  driving::Click(*window_, kAdd);
  EXPECT_EQ(items(), (Items{u"pacman|Pac-Man|1980|Namco|puckman|Custom|Maze|0.36|"}));
  // Items(7) is seven empty strings, one for each edited box, so Add has cleared every one of
  // them.
  EXPECT_EQ(editedBoxes(), Items(7));
  EXPECT_EQ(text(kEmu), u"Custom");
  EXPECT_EQ(driving::FocusedControl(*window_), kDesc);
}

TEST_F(CustomWindowTest, AnEmptyCloneOfTakesTheRomNameButBlanksDoNot) {
  window_ = &open();
  // Galaga's empty CloneOf takes its rom name. Xevious has a single space for CloneOf, which is
  // kept as it is. The third Add runs with every box empty and gives an entry that holds only the
  // Custom field.
  typeGame(u"galaga", u"Galaga", u"", u"", u"", u"", u"");
  driving::Click(*window_, kAdd);
  typeGame(u"xevious", u"", u"", u"", u" ", u"", u"");
  driving::Click(*window_, kAdd);
  driving::Click(*window_, kAdd);
  EXPECT_EQ(items(), (Items{u"galaga|Galaga|||galaga|Custom|||", u"xevious|||| |Custom|||",
                            u"|||||Custom|||"}));
}

TEST_F(CustomWindowTest, EnterAddsFromATextBoxAndFromTheList) {
  window_ = &open();
  driving::Type(*window_, kRom, u"dkong");
  // Enter in a text box works the default button, Add; the empty CloneOf again takes the rom name,
  // dkong.
  driving::PressKey(*window_, Key::Enter);
  EXPECT_EQ(items(), (Items{u"dkong||||dkong|Custom|||"}));
  // A single click only selects the entry and does not enter update mode, so Enter from the list
  // adds a second entry.
  driving::ClickItem(*window_, kUserDat, 0);
  driving::PressKey(*window_, Key::Enter);
  EXPECT_EQ(items().size(), 2u);
}

TEST_F(CustomWindowTest, EnterOnDeleteOrSaveClicksThatButton) {
  // Entries without a single separator still load whole, one item per line.
  writeList("\"one\"\r\n\"two\"\r\n");
  window_ = &open();
  driving::ClickItem(*window_, kUserDat, 0);
  window_->control(kDelete).setFocus();
  driving::PressKey(*window_, Key::Enter);
  EXPECT_EQ(items(), (Items{u"two"}));

  window_->control(kSave).setFocus();
  driving::PressKey(*window_, Key::Enter);
  // Save leaves the list in the window as it was and writes each entry in double quotes, followed
  // by CR LF.
  EXPECT_EQ(items(), (Items{u"two"}));
  EXPECT_EQ(readList(), "\"two\"\r\n");
}

TEST_F(CustomWindowTest, AccessKeysWorkTheButtons) {
  writeList("\"one\"\r\n\"two\"\r\n");
  window_ = &open();
  // The letters are the captions' access keys: a for Add, u for Update while the caption reads
  // &Update, e for Delete and s for Save.
  driving::PressAccessKey(*window_, 'a');
  EXPECT_EQ(items().size(), 3u);
  driving::DoubleClickItem(*window_, kUserDat, 0);
  driving::PressAccessKey(*window_, 'u');
  // The double-clicked "one" has no fields beyond its rom, so updating it moves it to the end as a
  // Custom entry whose CloneOf is filled from the rom.
  EXPECT_EQ(items(), (Items{u"two", u"|||||Custom|||", u"one||||one|Custom|||"}));
  driving::ClickItem(*window_, kUserDat, 0);
  driving::PressAccessKey(*window_, 'e');
  EXPECT_EQ(items().size(), 2u);
  driving::PressAccessKey(*window_, 's');
  EXPECT_EQ(readList(), "\"|||||Custom|||\"\r\n\"one||||one|Custom|||\"\r\n");
}

TEST_F(CustomWindowTest, UpdateMovesTheEntryToTheEndAsACustomGame) {
  // The NeoGeo emulator in the loaded entry is replaced by Custom when the entry is updated.
  writeList("\"mslug|Metal Slug|1996|Nazca|mslug|NeoGeo|Shooter|0.1|\"\r\n\"last\"\r\n");
  window_ = &open();
  driving::DoubleClickItem(*window_, kUserDat, 0);
  EXPECT_EQ(text(kAdd), u"&Update");
  EXPECT_EQ(editedBoxes(),
            (Items{u"mslug", u"Metal Slug", u"1996", u"Nazca", u"mslug", u"Shooter", u"0.1"}));
  EXPECT_EQ(text(kEmu), u"Custom");
  EXPECT_EQ(driving::FocusedControl(*window_), kDesc);

  // The typed text lands after the loaded description, which gives "Metal Slug X".
  driving::Type(*window_, kDesc, u" X");
  driving::Click(*window_, kAdd);
  EXPECT_EQ(items(), (Items{u"last", u"mslug|Metal Slug X|1996|Nazca|mslug|Custom|Shooter|0.1|"}));
  EXPECT_EQ(text(kAdd), u"&Add");
}

TEST_F(CustomWindowTest, AClickLeavesUpdateModeKeepingTheBoxes) {
  writeList("\"a|A|1|M|a|Custom|C|1|\"\r\n\"b|B|2|N|b|Custom|D|2|\"\r\n");
  window_ = &open();
  driving::DoubleClickItem(*window_, kUserDat, 0);
  // Clicking another entry drops update mode but leaves the boxes filled. The next Add then
  // appends a copy, so the list may hold the same entry twice.
  driving::ClickItem(*window_, kUserDat, 1);
  EXPECT_EQ(text(kAdd), u"&Add");
  EXPECT_EQ(editedBoxes(), (Items{u"a", u"A", u"1", u"M", u"a", u"C", u"1"}));
  driving::Click(*window_, kAdd);
  EXPECT_EQ(items(),
            (Items{u"a|A|1|M|a|Custom|C|1|", u"b|B|2|N|b|Custom|D|2|", u"a|A|1|M|a|Custom|C|1|"}));
}

TEST_F(CustomWindowTest, ArrowKeysCountAsAClick) {
  writeList("\"a\"\r\n\"b\"\r\n");
  window_ = &open();
  driving::DoubleClickItem(*window_, kUserDat, 0);
  ASSERT_EQ(text(kAdd), u"&Update");
  window_->control(kUserDat).setFocus();
  // The arrow key moves the selection to item 1 and leaves update mode, just as a click would.
  driving::PressKey(*window_, Key::Down);
  EXPECT_EQ(text(kAdd), u"&Add");
  EXPECT_EQ(window_->listBox(kUserDat).selectedIndex(), 1);
}

TEST_F(CustomWindowTest, DeleteInUpdateModeKeepsTheModeAndTheNextAddRemovesNothing) {
  writeList("\"a|||||Custom|||\"\r\n\"b\"\r\n");
  window_ = &open();
  driving::DoubleClickItem(*window_, kUserDat, 0);
  // The entry being updated is the selected one, so Delete removes it and the window stays in
  // update mode.
  driving::Click(*window_, kDelete);
  EXPECT_EQ(items(), (Items{u"b"}));
  EXPECT_EQ(text(kAdd), u"&Update");
  EXPECT_EQ(text(kRom), u"a");

  // The entry being updated is already gone, so this Update only appends the boxes' game.
  driving::Click(*window_, kAdd);
  EXPECT_EQ(items(), (Items{u"b", u"a||||a|Custom|||"}));
  EXPECT_EQ(text(kAdd), u"&Add");
}

TEST_F(CustomWindowTest, DeleteWithNothingSelectedDoesNothing) {
  writeList("\"a\"\r\n");
  window_ = &open();
  // Delete with nothing selected changes nothing and shows no message.
  driving::Click(*window_, kDelete);
  EXPECT_EQ(items(), (Items{u"a"}));
  EXPECT_TRUE(driving::TakeShownMessageBoxes().empty());
}

TEST_F(CustomWindowTest, AShortEntryFillsTheFieldsItHas) {
  // Cat was filled before the double-click. The double-click sets every box, emptying those the
  // three-field entry lacks.
  writeList("\"rom|desc|1999\"\r\n");
  window_ = &open();
  driving::Type(*window_, kCat, u"old");
  driving::DoubleClickItem(*window_, kUserDat, 0);
  EXPECT_EQ(text(kAdd), u"&Update");
  EXPECT_EQ(editedBoxes(), (Items{u"rom", u"desc", u"1999", u"", u"", u"", u""}));
}

TEST_F(CustomWindowTest, BoxesHoldTextsLongerThan32767Characters) {
  const std::u16string longName(40000, u'x');
  // A description of 40,000 characters, longer than 32,767, followed by seven empty fields. It
  // comes back whole, and its empty CloneOf takes the rom name r.
  writeList("\"r|" + std::string(40000, 'x') + "|||||||\"\r\n");
  window_ = &open();
  driving::DoubleClickItem(*window_, kUserDat, 0);
  EXPECT_EQ(text(kDesc).size(), longName.size());
  driving::Click(*window_, kAdd);
  EXPECT_EQ(items(), (Items{u"r|" + longName + u"|||r|Custom|||"}));
}

TEST_F(CustomWindowTest, SaveWritesEveryEntryQuotedWithCrLf) {
  window_ = &open();
  typeGame(u"sf2", u"Street Fighter II: \u00e9", u"1991", u"Capcom", u"", u"Fighter", u"");
  driving::Click(*window_, kAdd);
  // The boxes were cleared by the first Add, so the second one adds the entry made only of the
  // Custom field.
  driving::Click(*window_, kAdd);
  driving::Click(*window_, kSave);
  // The letter goes out in the platform's eight-bit text: UTF-8 on Linux, the code page on Windows.
  EXPECT_EQ(readList(), "\"sf2|Street Fighter II: " + platform::kEightBit.eAcute +
                            "|1991|Capcom|sf2|Custom|Fighter||\"\r\n"
                            "\"|||||Custom|||\"\r\n");
  EXPECT_TRUE(driving::TakeShownMessageBoxes().empty());
}

TEST_F(CustomWindowTest, AListFileThatIsAFolderIsNotSavedAndTheListStays) {
  window_ = &open();
  // Two hundred entries, each the same Custom-only line.
  for (int i = 0; i < 200; ++i) driving::Click(*window_, kAdd);
  const Items before = items();
  std::filesystem::create_directory(folder_.file("custom.lst"));
  driving::Click(*window_, kSave);
  // The failed save leaves the folder standing.
  EXPECT_TRUE(std::filesystem::is_directory(folder_.file("custom.lst")));
  EXPECT_EQ(items(), before);
  const auto shown = driving::TakeShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Could not save custom.lst: Is a directory");
}

// Closing the editor as the user does, through the window system.
class CustomWindowClose : public CustomWindowTest {
 protected:
  // Each saved entry reads exactly as updating it would write it back. Updating the last one
  // unchanged therefore leaves the list equal to the file.
  static constexpr char kSavedList[] =
      "\"a||||a|Custom|||\"\r\n\"b||||b|Custom|||\"\r\n\"c||||c|Custom|||\"\r\n";

  void SetUp() override { reopen(); }

  // A fresh editor on the saved list.
  void reopen() {
    // Unloads only a window that is still open, since a test may already have closed it. Events
    // are then processed so the unload completes before the file is replaced.
    if (window_ && isOpen()) window_->unload();
    driving::ProcessEvents();
    // remove_all, because makeSavingFail may have left a folder under the list's name.
    std::filesystem::remove_all(folder_.file("custom.lst"));
    writeList(kSavedList);
    window_ = &open();
  }

  bool isOpen() {
    const std::vector<platform::Form*> loaded = platform::LoadedForms();
    return std::find(loaded.begin(), loaded.end(), window_) != loaded.end();
  }

  std::vector<driving::ShownMessageBox> closeAnswering(std::u16string answer) {
    // The answer is queued before the close request, so a save prompt gets it. When no prompt
    // comes, the returned list of shown boxes is empty.
    driving::AnswerNextMessageBoxWith(std::move(answer));
    driving::RequestClose(*window_);
    return driving::TakeShownMessageBoxes();
  }

  void addThenDeleteIt() {
    driving::Click(*window_, kAdd);
    // Index 3 is the entry just added after the three saved ones.
    driving::ClickItem(*window_, kUserDat, 3);
    driving::Click(*window_, kDelete);
  }

  void updateUnchanged(int index) {
    driving::DoubleClickItem(*window_, kUserDat, index);
    driving::Click(*window_, kAdd);
  }

  void makeSavingFail() {
    // Replaces the saved file with a folder, so the next save fails with "Is a directory".
    std::filesystem::remove(folder_.file("custom.lst"));
    std::filesystem::create_directory(folder_.file("custom.lst"));
  }

  struct Edit {
    const char* what;
    std::function<void()> edit;
  };
};

TEST_F(CustomWindowClose, AListAsLastLoadedOrSavedClosesWithoutAsking) {
  // Each edit leaves the list equal to what was last loaded or saved, so closing asks nothing. A
  // double-click on its own, or updating the last entry unchanged, counts as no change.
  const Edit edits[] = {
      {"nothing done", [] {}},
      {"an entry added, then deleted", [this] { addThenDeleteIt(); }},
      {"a double-click", [this] { driving::DoubleClickItem(*window_, kUserDat, 1); }},
      {"the last entry updated unchanged", [this] { updateUnchanged(2); }},
      {"an entry added, then saved",
       [this] {
         driving::Click(*window_, kAdd);
         driving::Click(*window_, kSave);
       }},
  };
  for (const Edit& each : edits) {
    SCOPED_TRACE(each.what);
    reopen();
    each.edit();
    const std::string fileBefore = readList();
    EXPECT_TRUE(closeAnswering(u"Cancel").empty());
    EXPECT_FALSE(isOpen());
    // The file is the same before and after, so closing did not save.
    EXPECT_EQ(readList(), fileBefore);
  }
}

TEST_F(CustomWindowClose, AChangedListAsksAndCancelKeepsTheWindow) {
  const Edit edits[] = {
      {"an entry added", [this] { driving::Click(*window_, kAdd); }},
      {"an entry deleted",
       [this] {
         driving::ClickItem(*window_, kUserDat, 0);
         driving::Click(*window_, kDelete);
       }},
      {"a middle entry updated unchanged, which moves it", [this] { updateUnchanged(1); }},
      {"a change whose save failed",
       [this] {
         driving::Click(*window_, kAdd);
         makeSavingFail();
         driving::Click(*window_, kSave);
         // Discards the save error box, so only the close prompt is counted after it.
         driving::TakeShownMessageBoxes();
       }},
  };
  for (const Edit& each : edits) {
    SCOPED_TRACE(each.what);
    reopen();
    each.edit();
    const Items before = items();
    const auto shown = closeAnswering(u"Cancel");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, u"DatDesk");
    EXPECT_EQ(shown[0].text, u"Save changes to custom.lst?");
    EXPECT_EQ(shown[0].buttons, (Items{u"Yes", u"No", u"Cancel"}));
    EXPECT_FALSE(shown[0].hasIcon);
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(items(), before);
  }
}

TEST_F(CustomWindowClose, YesSavesAndCloses) {
  driving::Type(*window_, kRom, u"d");
  driving::Click(*window_, kAdd);
  // The single box is the prompt. Answering Yes saves and shows nothing more, and the new entry is
  // written after the three saved ones.
  EXPECT_EQ(closeAnswering(u"Yes").size(), 1u);
  EXPECT_FALSE(isOpen());
  EXPECT_EQ(readList(), kSavedList + std::string("\"d||||d|Custom|||\"\r\n"));
}

TEST_F(CustomWindowClose, NoClosesWithoutSaving) {
  driving::Click(*window_, kAdd);
  EXPECT_EQ(closeAnswering(u"No").size(), 1u);
  EXPECT_FALSE(isOpen());
  EXPECT_EQ(readList(), kSavedList);
}

TEST_F(CustomWindowClose, YesWhoseSaveFailsSaysWhyAndKeepsTheWindow) {
  driving::Click(*window_, kAdd);
  makeSavingFail();
  const auto shown = closeAnswering(u"Yes");
  // First the save prompt, then the save error. The window stays open with the three loaded
  // entries and the added one.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, u"Could not save custom.lst: Is a directory");
  EXPECT_TRUE(isOpen());
  EXPECT_EQ(items().size(), 4u);
}

// In place of the list from the start, what DatDesk must neither read nor replace: the editor
// opens empty and says why, and Save, after a game was added, leaves the file as it was and
// says why, keeping the list in the window.
struct UnsavableList {
  const char* name;
  // Returns false where the case cannot be made here; the test asserts on it before going on.
  std::function<bool(const std::string& path)> make;  // false where the case cannot exist
  std::u16string reason;
};

void PrintTo(const UnsavableList& list, std::ostream* out) { *out << list.name; }

// A disk image saved under the list's name, just above the 1 GiB that is loaded. Sparse, so it
// takes no disk.
bool MakeListAboveTheLimit(const std::string& path) {
  std::ofstream{path};
  // Extends the empty file to 2^30 + 1 = 1,073,741,825 bytes, one past the 1 GiB that is loaded.
  std::filesystem::resize_file(path, (std::uintmax_t{1} << 30) + 1);
  return true;
}

// The cases this platform can make: Windows keeps pipes and devices out of folders.
std::vector<UnsavableList> UnsavableListsHere() {
  std::vector<UnsavableList> lists = {{"AboveTheLimit", MakeListAboveTheLimit, u"file too large"}};
  // Without special files in folders, only the oversized list can be made.
  if (!platform::FoldersHoldSpecialFiles()) return lists;
  lists.push_back({"Fifo", platform::MakeFifo, u"not a regular file"});
  lists.push_back(
      {"LinkToDevZero",
       [](const std::string& path) { return platform::LinkToSystemDevice(path, "/dev/zero"); },
       u"not a regular file"});
  // A node of the test's own where this process may make one. A process that may not gets,
  // under a name that says so, a link to the system's null device, which it cannot replace.
  if (platform::CanMakeDeviceNodes()) {
    lists.push_back({"Device", platform::MakeNullDevice, u"not a regular file"});
  } else {
    lists.push_back(
        {"LinkToDevNull",
         [](const std::string& path) { return platform::LinkToSystemDevice(path, "/dev/null"); },
         u"not a regular file"});
  }
  return lists;
}

class UnsavableListTest : public CustomWindowTest,
                          public testing::WithParamInterface<UnsavableList> {};

TEST_P(UnsavableListTest, OpensEmptyAndSaveReplacesNothing) {
  const std::string path = folder_.file("custom.lst");
  ASSERT_TRUE(GetParam().make(path));
  const platform::FileKind kind = platform::KindOf(path);
  // Asks for a size only when the path, links followed, is a regular file. Pipes and devices give
  // 0, so nothing has to open them.
  const auto sizeOf = [&] {
    return kind.followed == std::filesystem::file_type::regular ? std::filesystem::file_size(path)
                                                                : 0;
  };
  const std::uintmax_t size = sizeOf();
  // The folder's names before the editor opens, so any file a failed save leaves behind shows up
  // as a difference.
  const std::vector<std::string> names = platform::NamesIn(folder_.path());

  window_ = &open();
  EXPECT_EQ(items(), Items{});
  typeGame(u"sf2", u"Street Fighter II", u"1991", u"Capcom", u"", u"Fighter", u"");
  driving::Click(*window_, kAdd);
  const Items added = items();
  driving::Click(*window_, kSave);

  EXPECT_EQ(items(), added);
  Items messages;
  for (const driving::ShownMessageBox& shown : driving::TakeShownMessageBoxes()) {
    messages.push_back(shown.text);
  }
  // One message while opening and one at Save, in that order, both with the same reason.
  EXPECT_EQ(messages, (Items{u"Could not read custom.lst: " + GetParam().reason,
                             u"Could not save custom.lst: " + GetParam().reason}));
  EXPECT_TRUE(platform::KindOf(path) == kind) << "saving changed what custom.lst is";
  EXPECT_EQ(sizeOf(), size);
  EXPECT_EQ(platform::NamesIn(folder_.path()), names);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsavableListTest, testing::ValuesIn(UnsavableListsHere()),
                         [](const testing::TestParamInfo<UnsavableList>& info) {
                           return info.param.name;
                         });

}  // namespace
