#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace customlist {

// Kept in the working directory, not beside the executable.
inline constexpr char kListFileName[] = "custom.lst";

// Removes every LF, CR, TAB and double quote.
std::u16string CleanListLine(std::u16string_view line);

// Takes the entries in order, a batch at a time: a long list is never held whole twice over.
using EntryBatchSink = std::function<void(std::vector<std::u16string> entries)>;

// One entry per line, cleaned. A line ends at CR or CR LF; a lone LF does not end it.
void DecodeListFile(std::string_view bytes, const EntryBatchSink& takeEntries);
std::vector<std::u16string> DecodeListFile(std::string_view bytes);

// Each entry in double quotes, followed by CR LF.
std::string EncodeListFile(const std::vector<std::u16string>& entries);

// Returns why the file could not be read, or empty text; a missing file is no error. Only a
// regular file of at most 1 GiB is read.
std::string LoadListFileInBatches(const EntryBatchSink& takeEntries);

struct LoadResult {
  std::vector<std::u16string> entries;
  std::string error;  // why the file could not be read; a missing file is no error
};

LoadResult LoadListFile();

// Calls visit for every entry to save, first to last.
using EntryWalk = std::function<void(const std::function<void(std::u16string_view)>& visit)>;

// Returns why the list was not saved, or empty text; on failure the old file is unchanged.
// Only a regular file is replaced, and none too large to load.
std::string SaveListFileFrom(const EntryWalk& forEachEntry);
std::string SaveListFile(const std::vector<std::u16string>& entries);

}  // namespace customlist
