#include "customlist/custom_window.h"

#include "customlist/list_file.h"
#include "customlist/list_record.h"
#include "customlist/unsaved_changes.h"
#include "platform/eight_bit.h"
#include "platform/form.h"
#include "platform/message_box.h"

namespace customlist {

namespace {

using platform::ControlKind;

// The mode lives only in the caption of the Add button.
constexpr char16_t kAddCaption[] = u"&Add";
constexpr char16_t kUpdateCaption[] = u"&Update";

platform::FormDesign CustomDesign() {
  platform::FormDesign design;
  design.caption = u"Manual Dat Creation";
  design.clientWidth = 5136;
  design.clientHeight = 4212;
  design.border = platform::FormBorder::Sizable;
  design.controls = {
      {"Emulator(0)", ControlKind::Label, u"Emulator", {120, 0, 852, 192}, 12},
      {"Emu", ControlKind::TextBox, u"Custom", {120, 240, 4932, 288}, 0, false},
      {"Emulator(1)", ControlKind::Label, u"Game Name", {120, 600, 924, 192}, 13},
      {"Desc", ControlKind::TextBox, u"", {120, 840, 4932, 288}, 1},
      {"Emulator(2)", ControlKind::Label, u"Rom Name", {120, 1200, 828, 192}, 14},
      {"Emulator(3)", ControlKind::Label, u"CloneOf", {1320, 1200, 576, 192}, 15},
      {"Emulator(4)", ControlKind::Label, u"Year", {2520, 1200, 348, 192}, 16},
      {"Emulator(5)", ControlKind::Label, u"Version added", {3720, 1200, 1068, 192}, 17},
      {"Rom", ControlKind::TextBox, u"", {120, 1440, 972, 288}, 2},
      {"Clone", ControlKind::TextBox, u"", {1320, 1440, 972, 288}, 3},
      {"Year", ControlKind::TextBox, u"", {2520, 1440, 972, 288}, 4},
      {"Ver", ControlKind::TextBox, u"", {3720, 1440, 972, 288}, 5},
      {"Emulator(6)", ControlKind::Label, u"Manufacturer", {120, 1800, 924, 192}, 18},
      {"Emulator(7)", ControlKind::Label, u"Game Category", {2880, 1800, 1140, 192}, 19},
      {"Manu", ControlKind::TextBox, u"", {120, 2040, 2532, 288}, 6},
      {"Cat", ControlKind::TextBox, u"", {2880, 2040, 2172, 288}, 7},
      {"Add", ControlKind::CommandButton, kAddCaption, {480, 2520, 972, 252}, 8, true, true, true},
      {"Delete", ControlKind::CommandButton, u"D&elete", {2160, 2520, 972, 252}, 9},
      {"Save", ControlKind::CommandButton, u"&Save", {3840, 2520, 972, 252}, 10},
      {"Emulator(8)", ControlKind::Label, u"Custom List So Far", {120, 2880, 1332, 192}, 20},
      {"UserDat", ControlKind::ListBox, u"", {120, 3120, 4932, 816}, 11},
  };
  // Each label stands just above its box.
  design.labels = {{"Emulator(0)", "Emu"},   {"Emulator(1)", "Desc"}, {"Emulator(2)", "Rom"},
                   {"Emulator(3)", "Clone"}, {"Emulator(4)", "Year"}, {"Emulator(5)", "Ver"},
                   {"Emulator(6)", "Manu"},  {"Emulator(7)", "Cat"},  {"Emulator(8)", "UserDat"}};
  return design;
}

// The record's fields that the editor fills and clears; Emu always keeps "Custom".
constexpr const char* kEditedBoxes[] = {"Rom", "Desc", "Year", "Manu", "Clone", "Cat", "Ver"};

class CustomWindow : public platform::FormCode {
 public:
  explicit CustomWindow(platform::Form& form) : form_(form), list_(form.listBox("UserDat")) {
    form_.control("Add").onClick([this] { addOrUpdate(); });
    form_.control("Delete").onClick([this] { deleteSelected(); });
    form_.control("Save").onClick([this] { save(); });
    list_.onClick([this] { leaveUpdateMode(); });
    list_.onDoubleClick([this] { pickForEditing(); });
    form_.onCloseRequest([this] { return mayClose(); });
  }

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
  bool inUpdateMode() { return text("Add") == kUpdateCaption; }

  ListRecord recordFromBoxes() {
    return {text("Rom"),   text("Desc"), text("Year"), text("Manu"),
            text("Clone"), text("Emu"),  text("Cat"),  text("Ver")};
  }

  void addOrUpdate() {
    if (text("Clone").empty()) setText("Clone", text("Rom"));
    std::u16string line = EncodeListRecord(recordFromBoxes());
    for (const char* box : kEditedBoxes) setText(box, u"");
    if (inUpdateMode()) {
      // With no entry selected there is nothing to replace; the line is still kept.
      const int selected = list_.selectedIndex();
      if (selected >= 0) removeEntry(selected);
      list_.addItem(std::move(line));
      setText("Add", kAddCaption);
    } else {
      list_.addItem(std::move(line));
    }
    form_.control("Desc").setFocus();
  }

  void leaveUpdateMode() { setText("Add", kAddCaption); }

  void pickForEditing() {
    setText("Add", kUpdateCaption);
    const int selected = list_.selectedIndex();
    if (selected >= 0) {
      const ListRecord record = DecodeListRecord(list_.item(selected));
      const std::u16string* fields[] = {&record.Rom,   &record.Desc, &record.Year, &record.Manu,
                                        &record.Clone, &record.Cat,  &record.Ver};
      for (size_t i = 0; i < std::size(kEditedBoxes); ++i) setText(kEditedBoxes[i], *fields[i]);
    }
    form_.control("Desc").setFocus();
  }

  void deleteSelected() {
    const int selected = list_.selectedIndex();
    if (selected >= 0) removeEntry(selected);
  }

  void removeEntry(int index) {
    changes_.removing(index, list_.item(index));
    list_.removeItem(index);
  }

  // Whether the list was saved; a failure is shown.
  bool save() {
    const std::string error =
        SaveListFileFrom([this](const auto& visit) { list_.forEachItem(visit); });
    if (!error.empty()) {
      platform::ShowMessageBox(u"Could not save custom.lst: " + Reason(error),
                               platform::MessageButtons::Ok);
      return false;
    }
    changes_.markSaved(list_.count());
    return true;
  }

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

  platform::Form& form_;
  platform::ListBox& list_;
  UnsavedChanges changes_;
};

}  // namespace

platform::Form& ShowCustomWindow() {
  platform::Form& form = platform::LoadForm(CustomDesign());
  CustomWindow& window = form.adopt(std::make_unique<CustomWindow>(form));
  window.load();
  form.show();
  return form;
}

void ChooseManual(platform::Form& chooser) {
  ShowCustomWindow();
  chooser.unload();
}

}  // namespace customlist
