/*
 * Tells whether a name or path can be used as written: Linux rules accept all, while Windows rules
 * refuse any listed character and a trailing dot or space. One template judges UTF-16 names and
 * UTF-8 path pieces alike. FitsPath strips a leading drive root, splits at either slash and judges
 * each piece except "." and "..".
 */
#include "toolrun/file_names.h"

#include <algorithm>
#include <type_traits>

namespace toolrun {
namespace {

constexpr std::string_view kRefusedOnWindows = "<>:\"|?*";

// Every character that Windows refuses or drops is ASCII, so a name is judged by its code units,
// UTF-8 or UTF-16 alike: no unit of a longer character equals one.
template <typename Char>
bool FitsWindowsName(std::basic_string_view<Char> name) {
  const auto ascii = [](Char unit) {
    // Converting to unsigned first keeps a UTF-8 lead byte such as 0xC3 from turning negative.
    // Every non-ASCII unit becomes '\0', which the refused list does not hold.
    const auto value = static_cast<std::make_unsigned_t<Char>>(unit);
    return value < 0x80 ? static_cast<char>(value) : '\0';
  };
  const bool refused = std::any_of(name.begin(), name.end(), [&](Char unit) {
    return kRefusedOnWindows.find(ascii(unit)) != std::string_view::npos;
  });
  const bool dropsItsEnd =
      !name.empty() && (ascii(name.back()) == '.' || ascii(name.back()) == ' ');
  return !refused && !dropsItsEnd;
}

bool IsSeparator(char character) { return character == '/' || character == '\\'; }

bool StartsWithDriveRoot(std::string_view path) {
  const char drive = path.empty() ? '\0' : path[0];
  const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  return letter && path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
}

}  // namespace

bool FitsFileName(std::u16string_view name, FileNameRules rules) {
  return rules == FileNameRules::kLinux || FitsWindowsName(name);
}

bool FitsPath(std::string_view path, FileNameRules rules) {
  if (rules == FileNameRules::kLinux) return true;
  // For example, "d:/dats/x.dat" leaves "dats/x.dat", whereas "C:" and "C:x" are not roots, so
  // they keep their colon and are refused.
  if (StartsWithDriveRoot(path)) path.remove_prefix(3);
  while (true) {
    const std::size_t end = std::find_if(path.begin(), path.end(), IsSeparator) - path.begin();
    const std::string_view name = path.substr(0, end);
    if (name != "." && name != ".." && !FitsWindowsName(name)) return false;
    if (end == path.size()) return true;
    path.remove_prefix(end + 1);
  }
}

}  // namespace toolrun
