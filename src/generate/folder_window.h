#pragma once

#include <functional>
#include <string>

#include "generate/launch.h"

namespace platform {
class Form;
}

namespace generate {

// Where the generation window reaches outside the program; tests put stand-ins here.
struct FolderWindowEdges {
  std::function<std::u16string(platform::Form& owner, const std::u16string& title)>
      browseFolderPath;
  StartToolRunFunction startToolRun;
  std::function<bool(const std::u16string& filePath)> showInFileManager;
  std::function<bool(const std::u16string& filePath)> openWithSystem;
  std::u16string appFolder;  // holds the tool, which runs and writes there
};

FolderWindowEdges RealEdges();

// The automatic choice: opens the generation window and unloads the chooser.
void ChooseAutomatic(platform::Form& chooser);

platform::Form& ShowFolderWindow(FolderWindowEdges edges = RealEdges());

}  // namespace generate
