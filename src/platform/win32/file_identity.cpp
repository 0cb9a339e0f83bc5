/*
 * Tells whether paths lead to one file. IdentityOf opens a path for no access, following links and
 * letting folders open, and turns the system's information into an identity. NameOneFile compares
 * two names as text.
 */
#include "platform/file_identity.h"

#include <windows.h>

#include "platform/win32/identity_from_information.h"

namespace platform {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  const HANDLE file =
      CreateFileW(path.wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return IdentityFromInformation(information);
}

bool NameOneFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::wstring& wideA = a.native();
  const std::wstring& wideB = b.native();
  // The comparison is ordinal with case ignored and no locale rules, so names differing only in
  // letter case are equal.
  return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                              static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace platform
