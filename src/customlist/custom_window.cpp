/*
 * Builds the manual list editor from a design table and attaches a CustomWindow that handles its
 * events. The Add button's caption is the only mode state: as Add it appends the boxes' record to
 * the list, and as Update it replaces the selected entry. A double-click loads an entry into the
 * boxes and switches to Update, and a single click switches back. UnsavedChanges is told the entry
 * count at each load or save and about each removal, so a close request asks to save only when the
 * list differs.
 */
#include "customlist/custom_window.h"

#include "customlist/list_file.h"
#include "customlist/list_record.h"
#include "customlist/unsaved_changes.h"
#include "platform/eight_bit.h"
#include "platform/form.h"
#include "platform/message_box.h"

namespace customlist {

namespace {

using namespace controls;
using platform::ControlKind;

// The mode lives only in the caption of the Add button.
constexpr char16_t kAddCaption[] = u"&Add";
// inUpdateMode compares the whole caption, ampersand included, so a caption changed here must stay
// identical to what pickForEditing sets.
constexpr char16_t kUpdateCaption[] = u"&Update";

// Boxes and buttons take tab indices 0 to 11 and labels come after them. Since Emulator is
// disabled, the first Tab stop is Game Name.
platform::FormDesign CustomDesign() {
  platform::FormDesign design;
  design.caption = u"Manual Dat Creation";
  design.clientWidth = 5136;
  design.clientHeight = 4212;
  design.border = platform::FormBorder::Sizable;
  design.controls = {
      {.name = kEmulator[0],
       .kind = ControlKind::Label,
       .text = u"Emulator",
       .rect = {120, 0, 852, 192},
       .tabIndex = 12},
      {.name = kEmu,
       .kind = ControlKind::TextBox,
       .text = u"Custom",
       .rect = {120, 240, 4932, 288},
       .tabIndex = 0,
       .enabled = false},
      {.name = kEmulator[1],
       .kind = ControlKind::Label,
       .text = u"Game Name",
       .rect = {120, 600, 924, 192},
       .tabIndex = 13},
      {.name = kDesc, .kind = ControlKind::TextBox, .rect = {120, 840, 4932, 288}, .tabIndex = 1},
      {.name = kEmulator[2],
       .kind = ControlKind::Label,
       .text = u"Rom Name",
       .rect = {120, 1200, 828, 192},
       .tabIndex = 14},
      {.name = kEmulator[3],
       .kind = ControlKind::Label,
       .text = u"CloneOf",
       .rect = {1320, 1200, 576, 192},
       .tabIndex = 15},
      {.name = kEmulator[4],
       .kind = ControlKind::Label,
       .text = u"Year",
       .rect = {2520, 1200, 348, 192},
       .tabIndex = 16},
      {.name = kEmulator[5],
       .kind = ControlKind::Label,
       .text = u"Version added",
       .rect = {3720, 1200, 1068, 192},
       .tabIndex = 17},
      {.name = kRom, .kind = ControlKind::TextBox, .rect = {120, 1440, 972, 288}, .tabIndex = 2},
      {.name = kClone, .kind = ControlKind::TextBox, .rect = {1320, 1440, 972, 288}, .tabIndex = 3},
      {.name = kYear, .kind = ControlKind::TextBox, .rect = {2520, 1440, 972, 288}, .tabIndex = 4},
      {.name = kVer, .kind = ControlKind::TextBox, .rect = {3720, 1440, 972, 288}, .tabIndex = 5},
      {.name = kEmulator[6],
       .kind = ControlKind::Label,
       .text = u"Manufacturer",
       .rect = {120, 1800, 924, 192},
       .tabIndex = 18},
      {.name = kEmulator[7],
       .kind = ControlKind::Label,
       .text = u"Game Category",
       .rect = {2880, 1800, 1140, 192},
       .tabIndex = 19},
      {.name = kManu, .kind = ControlKind::TextBox, .rect = {120, 2040, 2532, 288}, .tabIndex = 6},
      {.name = kCat, .kind = ControlKind::TextBox, .rect = {2880, 2040, 2172, 288}, .tabIndex = 7},
      {.name = kAdd,
       .kind = ControlKind::CommandButton,
       .text = kAddCaption,
       .rect = {480, 2520, 972, 252},
       .tabIndex = 8,
       .isDefault = true},
      {.name = kDelete,
       .kind = ControlKind::CommandButton,
       .text = u"D&elete",
       .rect = {2160, 2520, 972, 252},
       .tabIndex = 9},
      {.name = kSave,
       .kind = ControlKind::CommandButton,
       .text = u"&Save",
       .rect = {3840, 2520, 972, 252},
       .tabIndex = 10},
      {.name = kEmulator[8],
       .kind = ControlKind::Label,
       .text = u"Custom List So Far",
       .rect = {120, 2880, 1332, 192},
       .tabIndex = 20},
      {.name = kUserDat,
       .kind = ControlKind::ListBox,
       .rect = {120, 3120, 4932, 816},
       .tabIndex = 11},
  };
  // Each label stands just above its box.
  design.labels = {{kEmulator[0], kEmu},   {kEmulator[1], kDesc}, {kEmulator[2], kRom},
                   {kEmulator[3], kClone}, {kEmulator[4], kYear}, {kEmulator[5], kVer},
                   {kEmulator[6], kManu},  {kEmulator[7], kCat},  {kEmulator[8], kUserDat}};
  return design;
}

// The record's fields that the editor fills and clears; Emu always keeps "Custom".
constexpr const char* kEditedBoxes[] = {kRom, kDesc, kYear, kManu, kClone, kCat, kVer};

// Event handling for the editor, attached to its form through adopt.
class CustomWindow : public platform::FormCode {
 public:
  // The list box reference comes from the form, and every handler captures this, so the object
  // must live as long as the form does.
  explicit CustomWindow(platform::Form& form) : form_(form), list_(form.listBox(kUserDat)) {
    form_.control(kAdd).onClick([this] { addOrUpdate(); });
    form_.control(kDelete).onClick([this] { deleteSelected(); });
    form_.control(kSave).onClick([this] { save(); });
    list_.onClick([this] { leaveUpdateMode(); });
    list_.onDoubleClick([this] { pickForEditing(); });
    form_.onCloseRequest([this] { return mayClose(); });
  }

  // Entries are added in batches as they are read. Even when reading stops with an error, the
  // count loaded so far is marked saved.
  void load() {
    const std::string error = LoadListFileInBatches(
        [this](std::vector<std::u16string> entries) { list_.addItems(std::move(entries)); });
    // What could be read is what the user sees, and what closing compares with.
    changes_.markSaved(list_.count());
    if (!error.empty()) {
      platform::ShowMessageBox(u"Could not read custom.lst: " + Reason(error),
                               platform::MessageButtons::Ok);
    }
  }

 private:
  static std::u16string Reason(const std::string& error) {
    return platform::TextFromEightBit(error);
  }

  std::u16string text(const char* box) { return form_.control(box).text(); }
  void setText(const char* box, std::u16string_view value) { form_.control(box).setText(value); }
  // The mode is read back from the button, so setText on kAdd is what switches it.
  bool inUpdateMode() { return text(kAdd) == kUpdateCaption; }

  // Field order follows ListRecord, with Emu read from its disabled box like the others.
  ListRecord recordFromBoxes() {
    return {text(kRom),   text(kDesc), text(kYear), text(kManu),
            text(kClone), text(kEmu),  text(kCat),  text(kVer)};
  }

  // Clone defaults to Rom when empty; with Rom "pacman" and no clone, both fields read pacman. The
  // line is encoded before the boxes are cleared, and Emu is never cleared.
  void addOrUpdate() {
    if (text(kClone).empty()) setText(kClone, text(kRom));
    std::u16string line = EncodeListRecord(recordFromBoxes());
    for (const char* box : kEditedBoxes) setText(box, u"");
    if (inUpdateMode()) {
      // With no entry selected there is nothing to replace; the line is still kept.
      const int selected = list_.selectedIndex();
      // An updated entry is added again with addItem rather than put back at its old index.
      if (selected >= 0) removeEntry(selected);
      list_.addItem(std::move(line));
      setText(kAdd, kAddCaption);
    } else {
      list_.addItem(std::move(line));
    }
    // Focus returns to Game Name for the next entry.
    form_.control(kDesc).setFocus();
  }

  // A single click only changes the mode; the boxes keep whatever they hold.
  void leaveUpdateMode() { setText(kAdd, kAddCaption); }

  // The Update caption is set even with nothing selected. The fields array must stay in the same
  // order as kEditedBoxes, because index i of one fills box i of the other.
  void pickForEditing() {
    setText(kAdd, kUpdateCaption);
    const int selected = list_.selectedIndex();
    if (selected >= 0) {
      const ListRecord record = DecodeListRecord(list_.item(selected));
      const std::u16string* fields[] = {&record.Rom,   &record.Desc, &record.Year, &record.Manu,
                                        &record.Clone, &record.Cat,  &record.Ver};
      for (size_t i = 0; i < std::size(kEditedBoxes); ++i) setText(kEditedBoxes[i], *fields[i]);
    }
    form_.control(kDesc).setFocus();
  }

  void deleteSelected() {
    const int selected = list_.selectedIndex();
    if (selected >= 0) removeEntry(selected);
  }

  // changes_ learns the index and text before the entry disappears, while both can still be read.
  void removeEntry(int index) {
    changes_.removing(index, list_.item(index));
    list_.removeItem(index);
  }

  // Whether the list was saved; a failure is shown.
  bool save() {
    // The save routine receives a visitor and walks the list's items through it one by one.
    const std::string error =
        SaveListFileFrom([this](const auto& visit) { list_.forEachItem(visit); });
    if (!error.empty()) {
      platform::ShowMessageBox(u"Could not save custom.lst: " + Reason(error),
                               platform::MessageButtons::Ok);
      return false;
    }
    // Only a successful save resets the saved count.
    changes_.markSaved(list_.count());
    return true;
  }

  // An unchanged list closes at once. Otherwise Yes closes only if the save succeeds, No closes
  // without saving, and any other answer keeps the window open.
  bool mayClose() {
    if (!changes_.differ(list_.count(), [this](int index) { return list_.item(index); })) {
      return true;
    }
    switch (platform::ShowMessageBox(u"Save changes to custom.lst?",
                                     platform::MessageButtons::YesNoCancel)) {
      case platform::MessageAnswer::Yes:
        return save();
      case platform::MessageAnswer::No:
        return true;
      default:
        return false;
    }
  }

  // The form that owns this object; the list box reference and handlers depend on it.
  platform::Form& form_;
  platform::ListBox& list_;
  // Tracks what was last saved, so that close requests can tell whether the list changed.
  UnsavedChanges changes_;
};

}  // namespace

// The code is adopted and the list loaded before the form is shown, so a read error appears before
// the window and the list is never seen empty.
platform::Form& ShowCustomWindow() {
  platform::Form& form = platform::LoadForm(CustomDesign());
  CustomWindow& window = form.adopt(std::make_unique<CustomWindow>(form));
  window.load();
  form.show();
  return form;
}

// The editor is shown before the chooser is unloaded, so the editor is loaded before the chooser
// goes.
void ChooseManual(platform::Form& chooser) {
  ShowCustomWindow();
  chooser.unload();
}

}  // namespace customlist
