#pragma once

#include <string>

namespace platform {
class Form;
}

namespace generate {

// Lets the user choose one file-system folder in the platform's folder dialog, modal to
// the owner and captioned with the title. Returns the folder's full path exactly as the
// platform gives it, or empty text when the user cancels or no path exists for the choice.
std::u16string BrowseFolderPath(platform::Form& owner, const std::u16string& title);

}  // namespace generate
