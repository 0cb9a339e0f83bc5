#include "platform/cache_folder.h"

#include <windows.h>

#include <string>

namespace platform {

std::filesystem::path UserCacheFolder() {
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (length == 0) return {};
  std::wstring folder(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), length);
  if (written == 0 || written >= length) return {};
  folder.resize(written);
  return std::filesystem::path(folder) / L"DatDesk";
}

}  // namespace platform
