#pragma once

#include <filesystem>

namespace platform {

// The user's own folder for what the programs keep only to be faster, named for DatDesk:
// $XDG_CACHE_HOME/datdesk, else ~/.cache/datdesk, on Linux; %LOCALAPPDATA%\DatDesk on Windows.
// DATDESK_CACHE_FOLDER, when set to an absolute path, names another: Wine sets LOCALAPPDATA
// itself, whatever the environment it was started in says. Empty when the environment names
// no such place. The folder need not exist yet.
std::filesystem::path UserCacheFolder();

}  // namespace platform
