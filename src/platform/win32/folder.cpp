#include "platform/folder.h"

#include <windows.h>

#include "platform/win32/error_text.h"
#include "platform/win32/folder_handle.h"
#include "platform/win32/identity_from_information.h"

namespace platform {
namespace {

// The long form takes no "." or ".." and no forward slashes: the system passes it on as it is.
std::wstring LongForm(const std::filesystem::path& path) {
  // absolute and lexically_normal drop "." and "..", and make_preferred turns each "/" into "\".
  std::wstring full = std::filesystem::absolute(path).lexically_normal().make_preferred().wstring();
  // A trailing separator goes, except on a drive's root: "C:\games\" becomes "C:\games", while
  // "C:\" (three characters) stays.
  if (full.size() > 3 && full.back() == L'\\') full.pop_back();
  if (full.starts_with(L"\\\\?\\")) return full;
  // A share path "\\server\share\x" becomes "\\?\UNC\server\share\x".
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  // "C:\games" becomes "\\?\C:\games".
  return L"\\\\?\\" + full;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  // Keeps a root such as "\\?\C:\" from gaining a second separator.
  return folder.ends_with(L'\\') ? folder + name : folder + L'\\' + name;
}

// Follows links; empty with error set when what the path leads to cannot be opened.
bool Information(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& information,
                 std::string& error) {
  // Access 0 asks only for information; FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened, and
  // sharing every mode keeps the open from clashing with other programs holding the item.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = win32::SystemErrorText(GetLastError());
    return false;
  }
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  if (!known) error = win32::SystemErrorText(GetLastError());
  // The handle is closed whether or not the information was read.
  CloseHandle(file);
  return known;
}

std::unique_ptr<Folder::Handle> OpenFolder(std::wstring path, FileIdentity& identity,
                                           std::string& error) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!Information(path, information, error)) return nullptr;
  // A path that leads to a file is refused like one that cannot be opened.
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = "not a folder";
    return nullptr;
  }
  identity = IdentityFromInformation(information);
  return std::make_unique<Folder::Handle>(std::move(path));
}

Folder::Entry EntryOf(const std::wstring& folder, const WIN32_FIND_DATAW& found) {
  Folder::Entry entry{found.cFileName};
  DWORD attributes = found.dwFileAttributes;
  // For a link or junction the find data describes the link itself, so the item it leads to is
  // opened to learn its attributes.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!Information(Join(folder, found.cFileName), information, entry.error)) {
      entry.kind = Folder::Kind::kUnreachable;
      return entry;
    }
    attributes = information.dwFileAttributes;
  }
  entry.kind =
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Folder::Kind::kFolder : Folder::Kind::kFile;
  return entry;
}

}  // namespace

Folder::Folder(std::unique_ptr<Handle> handle, FileIdentity identity)
    : handle_(std::move(handle)), identity_(identity) {}

Folder::~Folder() = default;

std::unique_ptr<Folder> Folder::Open(const std::filesystem::path& path, std::string& error) {
  FileIdentity identity;
  auto handle = OpenFolder(LongForm(path), identity, error);
  if (!handle) return nullptr;
  return std::unique_ptr<Folder>(new Folder(std::move(handle), identity));
}

std::unique_ptr<Folder> Folder::openFolder(const std::filesystem::path& name,
                                           std::string& error) const {
  FileIdentity identity;
  auto handle = OpenFolder(Join(handle_->path, name.wstring()), identity, error);
  if (!handle) return nullptr;
  return std::unique_ptr<Folder>(new Folder(std::move(handle), identity));
}

bool Folder::list(std::vector<Entry>& entries, std::string& error) const {
  WIN32_FIND_DATAW found{};
  // "*" matches every name; FindExInfoBasic skips the short names, which are never used here.
  const HANDLE search = FindFirstFileExW(Join(handle_->path, L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    error = win32::SystemErrorText(GetLastError());
    return false;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // entries is appended to and never cleared, so after a failure midway the entries already
    // found stay in it.
    entries.push_back(EntryOf(handle_->path, found));
  } while (FindNextFileW(search, &found));
  // Read before FindClose can change the last error; ERROR_NO_MORE_FILES is the normal end of the
  // listing.
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) error = win32::SystemErrorText(code);
  return code == ERROR_NO_MORE_FILES;
}

std::uint64_t Folder::fileSize(const std::filesystem::path& name) const {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Join(handle_->path, name.wstring()).c_str(), GetFileExInfoStandard,
                            &data)) {
    // A size that cannot be read comes back as 0, the same as an empty file.
    return 0;
  }
  // A high half of 1 and a low half of 5 give 4294967301.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace platform
