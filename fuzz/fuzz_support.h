#pragma once

// What the fuzz targets share: turning the fuzzer's bytes into text or a file, and ending the
// run when a promise of the code under test is broken.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz {

// A broken promise aborts, so that libFuzzer keeps the input and a replay of it fails.
inline void Require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// Every pair of bytes is one UTF-16 unit, little end first, so that any unit can occur,
// unpaired surrogates included. An odd last byte is dropped.
inline std::u16string UnitsFrom(const std::uint8_t* data, std::size_t size) {
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return units;
}

// Splits at every separator into exactly count parts: missing parts are empty, and the last
// part keeps the rest, separators included.
inline std::vector<std::u16string> SplitInto(std::u16string_view text, char16_t separator,
                                             std::size_t count) {
  std::vector<std::u16string> parts;
  while (parts.size() + 1 < count) {
    const std::size_t end = text.find(separator);
    if (end == std::u16string_view::npos) break;
    parts.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  parts.emplace_back(text);
  parts.resize(count);
  return parts;
}

// For the readers, which read files: each input becomes the whole content of one file, in a
// place of this process's own (told apart by an address, which differs from run to run),
// removed at the end.
class InputFile {
 public:
  explicit InputFile(const std::string& target)
      : path_(std::filesystem::temp_directory_path() /
              (target + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {}
  ~InputFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Returns the file's path, now holding the bytes given.
  const std::filesystem::path& holding(const std::uint8_t* data, std::size_t size) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path_;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fuzz
