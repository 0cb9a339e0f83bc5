#pragma once

namespace platform {
class Form;
}

namespace customlist {

// The editor's controls by the names its table gives them; its tests name them so too.
namespace controls {
inline constexpr char kEmu[] = "Emu";
inline constexpr char kDesc[] = "Desc";
inline constexpr char kRom[] = "Rom";
inline constexpr char kClone[] = "Clone";
inline constexpr char kYear[] = "Year";
inline constexpr char kVer[] = "Ver";
inline constexpr char kManu[] = "Manu";
inline constexpr char kCat[] = "Cat";
// The button whose caption holds the editor's mode: "&Add", or "&Update" while a game picked
// from the list is changed.
inline constexpr char kAdd[] = "Add";
inline constexpr char kDelete[] = "Delete";
inline constexpr char kSave[] = "Save";
inline constexpr char kUserDat[] = "UserDat";
// The label above each box, the control array Emulator(0) to Emulator(8).
inline constexpr const char* kEmulator[] = {"Emulator(0)", "Emulator(1)", "Emulator(2)",
                                            "Emulator(3)", "Emulator(4)", "Emulator(5)",
                                            "Emulator(6)", "Emulator(7)", "Emulator(8)"};
}  // namespace controls

// The manual choice: opens the list editor and unloads the chooser.
void ChooseManual(platform::Form& chooser);

// Opens the list editor on the saved list.
platform::Form& ShowCustomWindow();

}  // namespace customlist
