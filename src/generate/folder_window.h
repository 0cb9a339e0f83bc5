#pragma once

#include <functional>
#include <string>

#include "generate/launch.h"

namespace platform {
class Form;
}

namespace generate {

// The generation window's controls by the names its table gives them; its tests name them so
// too.
namespace folder_controls {
inline constexpr char kEName[] = "EName";        // "Emulator Name"
inline constexpr char kCommand1[] = "Command1";  // "&Generate"
inline constexpr char kEDesc[] = "EDesc";        // "Description"
inline constexpr char kLabel1[] = "Label1";
inline constexpr char kDAuthor[] = "DAuthor";  // "Author (That's You)"
inline constexpr char kLabel2[] = "Label2";
inline constexpr char kLabel3[] = "Label3";
// What a run shows: its bar and Stop while it goes on, then the buttons that open what it
// made, and the status line.
inline constexpr char kPRun[] = "PRun";
inline constexpr char kCStop[] = "CStop";
inline constexpr char kCOpenFolder[] = "COpenFolder";
inline constexpr char kCShowLog[] = "CShowLog";
inline constexpr char kLStatus[] = "LStatus";
// The menu command "Choose Folder for Dat Creation".
inline constexpr char kMnuDatCr[] = "mnuDatCr";
}  // namespace folder_controls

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
