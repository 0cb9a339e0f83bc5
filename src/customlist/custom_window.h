#pragma once

namespace platform {
class Form;
}

namespace customlist {

// The manual choice: opens the list editor and unloads the chooser.
void ChooseManual(platform::Form& chooser);

// Opens the list editor on the saved list.
platform::Form& ShowCustomWindow();

}  // namespace customlist
