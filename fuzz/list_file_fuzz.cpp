// Loading a list file from arbitrary bytes, through the same 8-bit conversion the editor
// uses. Besides not crashing, a loaded list must come back whole after a save and a load.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "customlist/list_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::u16string> entries = customlist::DecodeListFile(bytes);
  for (const std::u16string& entry : entries) {
    fuzz::Require(entry.find_first_of(u"\r\n\t\"") == std::u16string::npos,
                  "an entry holds no line end, tab or double quote");
  }
  fuzz::Require(customlist::DecodeListFile(customlist::EncodeListFile(entries)) == entries,
                "saving and loading again gives the loaded entries back");
  return 0;
}
