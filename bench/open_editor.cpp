#include "open_editor.h"

#include "customlist/custom_window.h"
#include "list_folders.h"
#include "testing/driving.h"

namespace bench {

OpenEditor::OpenEditor(size_t entries)
    : workingDirectory_(FolderWithList(entries).path), form_(customlist::ShowCustomWindow()) {
  Settle();
}

OpenEditor::~OpenEditor() {
  form_.unload();
  Settle();
}

void Settle() {
  // Posted events may post more, such as the repaint after a layout.
  platform::driving::ProcessEvents();
  platform::driving::ProcessEvents();
}

}  // namespace bench
