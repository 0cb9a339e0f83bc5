#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace customlist {

// Kept in the working directory, not beside the executable.
inline constexpr char kListFileName[] = "custom.lst";

// Removes every LF, CR, TAB and double quote.
std::u16string CleanListLine(std::u16string_view line);

// One entry per line, cleaned. A line ends at CR or CR LF; a lone LF does not end it.
std::vector<std::u16string> DecodeListFile(std::string_view bytes);

// Each entry in double quotes, followed by CR LF.
std::string EncodeListFile(const std::vector<std::u16string>& entries);

struct LoadResult {
  std::vector<std::u16string> entries;
  std::string error;  // why the file could not be read; a missing file is no error
};

LoadResult LoadListFile();

// Returns why the list was not saved, or empty text; on failure the old file is unchanged.
std::string SaveListFile(const std::vector<std::u16string>& entries);

}  // namespace customlist
