#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace generate {

// What can be seen of a file from outside, to tell whether a tool that reports nothing wrote it.
struct DatState {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  bool operator==(const DatState&) const = default;
};

// None when there is no such file.
std::optional<DatState> ReadDatState(const std::u16string& path);

}  // namespace generate
