#pragma once

#include <string>

namespace platform {

// Opens the system's file manager at the folder holding the file, the file selected where the
// platform can. Returns false when nothing could be asked to open it.
bool ShowInFileManager(const std::u16string& filePath);

// Opens the file in the application the system gives its kind, the text viewer for a log.
// Returns false when nothing could be asked to open it.
bool OpenWithSystem(const std::u16string& filePath);

}  // namespace platform
