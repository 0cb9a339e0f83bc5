#include "platform/folder_dialog.h"

#include <windows.h>
// The shell's headers build on windows.h.
#include <objbase.h>
#include <shlobj.h>

#include "platform/eight_bit.h"
#include "platform/win32/form.h"

namespace platform {

namespace {

// The shell's dialog is built from COM objects, which need the thread in an apartment.
class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool entered_;
};

}  // namespace

std::u16string ShowFolderDialog(Form& owner, const std::u16string& title) {
  ComApartment apartment;
  // The title's 8-bit copy outlives the dialog that shows it.
  const std::string eightBitTitle = EightBitFromText(title);
  BROWSEINFOA browse{};
  browse.hwndOwner = static_cast<Win32Form&>(owner).handle();
  browse.pidlRoot = nullptr;
  browse.pszDisplayName = nullptr;
  browse.lpszTitle = eightBitTitle.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&browse);
  if (!chosen) return {};
  std::string path(MAX_PATH, '\0');
  SHGetPathFromIDListA(chosen, path.data());
  const std::u16string text = TextFromEightBit(path);
  CoTaskMemFree(chosen);
  return text.substr(0, text.find(u'\0'));
}

}  // namespace platform
