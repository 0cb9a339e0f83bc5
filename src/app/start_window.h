#pragma once

namespace platform {
class Form;
}

namespace app {

// Prepares the common controls and shows the chooser, whose two choices lead to the
// generation window and the list editor.
platform::Form& ShowStartWindow();

}  // namespace app
