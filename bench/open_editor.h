#pragma once

#include <cstddef>

#include "platform/form.h"
#include "testing/temp_folder.h"

namespace bench {

// The editor, opened by its own code on a list of that many realistic entries, with the
// list's folder as the working directory while it is open.
class OpenEditor {
 public:
  explicit OpenEditor(size_t entries);
  ~OpenEditor();
  OpenEditor(const OpenEditor&) = delete;
  OpenEditor& operator=(const OpenEditor&) = delete;

  platform::Form& form() { return form_; }

 private:
  platform::WorkingDirectory workingDirectory_;
  platform::Form& form_;
};

// Lets the editor finish what an operation set off: layout, repaint.
void Settle();

}  // namespace bench
