#include "platform/cache_folder.h"

#include <windows.h>

#include <string>

namespace platform {
namespace {

// Only an absolute path is taken: a relative one would move with the working directory.
std::filesystem::path AbsoluteFromEnvironment(const wchar_t* name) {
  const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
  if (length == 0) return {};
  std::wstring value(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(name, value.data(), length);
  if (written == 0 || written >= length) return {};
  value.resize(written);
  std::filesystem::path path(value);
  if (!path.is_absolute()) return {};
  return path;
}

}  // namespace

std::filesystem::path UserCacheFolder() {
  if (auto chosen = AbsoluteFromEnvironment(L"DATDESK_CACHE_FOLDER"); !chosen.empty()) {
    return chosen;
  }
  if (auto local = AbsoluteFromEnvironment(L"LOCALAPPDATA"); !local.empty()) {
    return local / L"DatDesk";
  }
  return {};
}

}  // namespace platform
