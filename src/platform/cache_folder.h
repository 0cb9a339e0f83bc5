#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The user's own folder for what the programs keep only to be faster, named for DatDesk:
// $XDG_CACHE_HOME/datdesk, else ~/.cache/datdesk, on Linux; %LOCALAPPDATA%\DatDesk on Windows.
// DATDESK_CACHE_FOLDER, when set to an absolute path, names another: Wine sets LOCALAPPDATA
// itself, whatever the environment it was started in says. Empty when the environment names
// no such place. The folder need not exist yet.
std::filesystem::path UserCacheFolder();

// What a cache believes belongs to its user alone, as OpenSSH's files do: a folder or file
// that another user owns, or that others may write, could have been laid there to mislead.
// On Windows the folder lies in the user's profile, whose access list keeps other users out;
// owners are not checked there.

// Makes the folder, and the folders above it, where missing; the folder itself only for its
// user (0700 on Linux, whatever the umask). One of the user's that others may read or enter is
// made private.
// Returns why it is not the user's alone, when it is not, or why it cannot be made.
struct PrivateFolder {
  std::string notOwn;  // another user's, or others may write it: never read or written
  std::string error;   // it cannot be made or looked at
};
PrivateFolder TakePrivateFolder(const std::filesystem::path& folder);

// A file in a private folder, read only if it is the user's alone and at most maxBytes long.
// A link at its name is not followed. It is read a piece at a time, and once stopRequested
// says yes, no further.
struct PrivateFileRead {
  bool missing = false;
  std::string bytes;
  std::string notOwn;  // another user's, or others may write it: neither read nor replaced
  std::string error;   // it could not be read (a link, say), or a stop came: it may be replaced
};

// Why a private file was read no further.
inline constexpr char kStoppedReading[] = "stopped";
PrivateFileRead ReadPrivateFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                const std::function<bool()>& stopRequested = {});

// The regular files in a folder, each with its size and when it was last written (seconds
// since 1970), in no particular order; those that cannot be looked at are left out.
struct FolderFileFacts {
  std::string name;  // the bytes of the name on Linux, UTF-8 on Windows
  std::uint64_t size = 0;
  std::int64_t modified = 0;
};
std::vector<FolderFileFacts> FilesInFolder(const std::filesystem::path& folder);

// The first bytes of a file in the folder, at most size, not through a link; empty when it
// cannot be read.
std::string FileStartIn(const std::filesystem::path& folder, const std::string& name,
                        std::size_t size);

// Removes a file in the folder, a link itself rather than what it leads to; false when it is
// still there.
bool RemoveFileIn(const std::filesystem::path& folder, const std::string& name);

// Whether a process of this id is running, as far as this process may know: one it may not
// look at counts as running.
bool ProcessRuns(unsigned long processId);

}  // namespace platform
