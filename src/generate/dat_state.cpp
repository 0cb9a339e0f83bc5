/*
 * Reads a file's size and last write time from the file system.
 */
#include "generate/dat_state.h"

#include <system_error>

namespace generate {

std::optional<DatState> ReadDatState(const std::u16string& path) {
  const std::filesystem::path file(path);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // Either error, a missing file included, gives none, never a partial state.
  if (error) return std::nullopt;
  const std::filesystem::file_time_type modified = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  return DatState{size, modified};
}

}  // namespace generate
