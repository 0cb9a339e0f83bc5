#pragma once

#include <filesystem>

namespace platform {

// The user's own folder for what the programs keep only to be faster, named for DatDesk:
// $XDG_CACHE_HOME/datdesk, else ~/.cache/datdesk, on Linux; %LOCALAPPDATA%\DatDesk on Windows.
// Empty when the environment names no such place. The folder need not exist yet.
std::filesystem::path UserCacheFolder();

}  // namespace platform
