#pragma once

#include <string>

namespace platform {

class Form;

// Lets the user pick one real file-system folder in a dialog modal to the owner.
// Returns its full path as the platform gives it, or empty text when cancelled.
std::u16string ShowFolderDialog(Form& owner, const std::u16string& title);

}  // namespace platform
