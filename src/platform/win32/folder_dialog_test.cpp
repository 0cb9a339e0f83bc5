#include "platform/folder_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>
// The shell's headers build on windows.h.
#include <shlobj.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "platform/eight_bit.h"
#include "platform/form.h"
#include "platform/temp_folder.h"
#include "platform/win32/form.h"
#include "platform/win32/wide_text.h"

namespace {

namespace fs = std::filesystem;

// Works the real shell dialog once it is up, as a user would: picks a folder and confirms it,
// or cancels.
class FolderDialogTest : public testing::Test {
 protected:
  using Answer = std::function<void(HWND dialog)>;

  std::u16string showAndThen(Answer answer) {
    answer_ = std::move(answer);
    running_ = this;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &FolderDialogTest::AnswerOnceUp);
    std::u16string path = platform::ShowFolderDialog(owner_, u"Select Source Skin");
    KillTimer(nullptr, timer);
    running_ = nullptr;
    return path;
  }

  static void select(HWND dialog, const std::u16string& path) {
    const std::string eightBitPath = platform::EightBitFromText(path);
    SendMessageW(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(eightBitPath.c_str()));
  }

  static void press(HWND dialog, int button) {
    SendMessageW(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
  }

  HWND ownerHandle() { return static_cast<platform::Win32Form&>(owner_).handle(); }

  platform::Form& owner_ = platform::LoadForm(platform::FormDesign{u"Owner", 1500, 1500});
  bool sawTitle_ = false;
  HWND seenOwner_ = nullptr;
  bool ownerBlocked_ = false;

 private:
  static HWND ShownDialog() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) {
          wchar_t kind[16] = {};
          GetClassNameW(window, kind, 16);
          if (std::wstring_view(kind) != L"#32770" || !IsWindowVisible(window)) return TRUE;
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  static bool ShowsText(HWND dialog, const std::u16string& text) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (platform::WindowText(child) == text) return true;
    }
    return false;
  }

  static void CALLBACK AnswerOnceUp(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = ShownDialog();
    if (!dialog || !running_) return;
    KillTimer(nullptr, timer);
    FolderDialogTest& test = *running_;
    test.sawTitle_ = ShowsText(dialog, u"Select Source Skin");
    test.seenOwner_ = GetWindow(dialog, GW_OWNER);
    test.ownerBlocked_ = !IsWindowEnabled(test.ownerHandle());
    test.answer_(dialog);
  }

  static inline FolderDialogTest* running_ = nullptr;
  Answer answer_;
};

struct ChosenFolder {
  const char* what;
  std::function<std::u16string(const platform::TempFolder&)> path;
};

void PrintTo(const ChosenFolder& folder, std::ostream* out) { *out << folder.what; }

class FolderDialogChoice : public FolderDialogTest,
                           public testing::WithParamInterface<ChosenFolder> {
 protected:
  platform::TempFolder folder_;
};

TEST_P(FolderDialogChoice, ReturnsTheChosenFolderUnchanged) {
  const std::u16string chosen = GetParam().path(folder_);
  const std::u16string path = showAndThen([&](HWND dialog) {
    select(dialog, chosen);
    press(dialog, IDOK);
  });
  EXPECT_EQ(path, chosen);
  EXPECT_TRUE(sawTitle_);
  EXPECT_EQ(seenOwner_, ownerHandle());
  EXPECT_TRUE(ownerBlocked_);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderDialogChoice,
    testing::Values(
        // Blanks and a letter of the ANSI code page; no separator is added at the end.
        ChosenFolder{"folder",
                     [](const platform::TempFolder& folder) {
                       const fs::path made = fs::path(folder.path()) / fs::path(u"Neo Geo \u00e9");
                       fs::create_directory(made);
                       return made.u16string();
                     }},
        // A drive's root keeps the separator it ends in.
        ChosenFolder{"drive root", [](const platform::TempFolder&) { return u"C:\\"; }}));

TEST_F(FolderDialogTest, CancelGivesEmptyText) {
  EXPECT_EQ(showAndThen([](HWND dialog) { press(dialog, IDCANCEL); }), u"");
  EXPECT_TRUE(sawTitle_);
}

TEST_F(FolderDialogTest, AnItemWithoutAFileSystemPathCannotBeConfirmed) {
  const std::u16string path = showAndThen([](HWND dialog) {
    PIDLIST_ABSOLUTE computer = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
    SendMessageW(dialog, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(computer));
    CoTaskMemFree(computer);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    press(dialog, IDCANCEL);
  });
  EXPECT_EQ(path, u"");
}

}  // namespace
