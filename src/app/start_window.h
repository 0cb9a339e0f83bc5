#pragma once

namespace platform {
class Form;
}

namespace app {

// The chooser's controls by the names its table gives them; its tests name them so too.
namespace start_controls {
inline constexpr char kCommand1[] = "Command1";  // "Auto Generate a Dat"
inline constexpr char kCommand2[] = "Command2";  // "Manually Create a lst File"
inline constexpr char kLabel1[] = "Label1";
inline constexpr char kLabel2[] = "Label2";
inline constexpr char kLabel3[] = "Label3";
}  // namespace start_controls

// Prepares the common controls and shows the chooser, whose two choices lead to the
// generation window and the list editor.
platform::Form& ShowStartWindow();

}  // namespace app
