#pragma once

#include <cstddef>
#include <string>

namespace bench {

struct ListFolder {
  std::string path;       // holds custom.lst; no file at all for an empty list
  size_t utf16Bytes = 0;  // the text of the entries as the editor holds it
};

// A folder with a custom.lst of that many realistic entries, made once per run.
const ListFolder& FolderWithList(size_t entries);

}  // namespace bench
