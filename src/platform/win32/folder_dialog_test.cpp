/*
 * Drives the real shell folder dialog from a timer, as a user would. showAndThen keeps the answer
 * and the running fixture, starts a thread timer and shows the dialog; the dialog's modal loop
 * then calls AnswerWhileUp, which finds the visible dialog, records its title, owner and whether
 * the owner is disabled, and calls the answer until it returns true or patience runs out. Each
 * test then checks the returned text and what the dialog showed.
 */
#include "platform/folder_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>
// The shell's headers build on windows.h.
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "platform/eight_bit.h"
#include "platform/form.h"
#include "platform/win32/form.h"
#include "platform/win32/window_text.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Works the real shell dialog once it is up, as a user would: picks a folder and confirms it,
// or cancels. The answer runs on every tick of a timer until it says it is done, as the
// dialog may still be settling on its first selection when it shows.
class FolderDialogTest : public testing::Test {
 protected:
  using Answer = std::function<bool(HWND dialog)>;

  std::u16string showAndThen(Answer answer) {
    answer_ = std::move(answer);
    running_ = this;
    // A timer with no window runs its callback from whatever message loop serves this thread, here
    // the dialog's modal loop.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &FolderDialogTest::AnswerWhileUp);
    std::u16string path = platform::ShowFolderDialog(owner_, u"Select Source Skin");
    // Runs only once the dialog has closed; running_ is cleared so no late tick reaches a finished
    // test.
    KillTimer(nullptr, timer);
    running_ = nullptr;
    return path;
  }

  // Selects the item and tells whether the dialog shows it selected.
  static bool select(HWND dialog, const std::u16string& path) {
    const std::string eightBitPath = platform::EightBitFromText(path);
    // TRUE marks the argument as a path string, given in 8-bit text for the ANSI message.
    SendMessageW(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(eightBitPath.c_str()));
    SHFILEINFOW shown{};
    // The tree shows display names, not paths, so the item's display name is what the selection is
    // compared with.
    SHGetFileInfoW(platform::win32::Wide(path), 0, &shown, sizeof(shown), SHGFI_DISPLAYNAME);
    return SelectedItem(dialog) == shown.szDisplayName;
  }

  static bool select(HWND dialog, PIDLIST_ABSOLUTE item) {
    // FALSE marks the argument as an item ID list instead of a path.
    SendMessageW(dialog, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(item));
    SHFILEINFOW shown{};
    SHGetFileInfoW(reinterpret_cast<const wchar_t*>(item), 0, &shown, sizeof(shown),
                   SHGFI_PIDL | SHGFI_DISPLAYNAME);
    return SelectedItem(dialog) == shown.szDisplayName;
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
          // "#32770" is the class of dialog windows; hidden ones are passed over, and returning
          // FALSE stops the search at the first match.
          if (std::wstring_view(kind) != L"#32770" || !IsWindowVisible(window)) return TRUE;
          *reinterpret_cast<HWND*>(result) = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
  }

  static std::wstring SelectedItem(HWND dialog) {
    HWND tree = FindWindowExW(dialog, nullptr, WC_TREEVIEWW, nullptr);
    wchar_t text[MAX_PATH] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    // TVGN_CARET asks for the selected item.
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    item.pszText = text;
    item.cchTextMax = MAX_PATH;
    if (!item.hItem || !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
      return {};
    }
    return text;
  }

  static bool ShowsText(HWND dialog, const std::u16string& text) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (platform::WindowText(child) == text) return true;
    }
    return false;
  }

  static void CALLBACK AnswerWhileUp(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = ShownDialog();
    // Ticks before the dialog appears, or after the test has finished, do nothing.
    if (!dialog || !running_) return;
    FolderDialogTest& test = *running_;
    // Recorded on every tick, so the values seen last before the answer finished are the ones
    // checked.
    test.sawTitle_ = ShowsText(dialog, u"Select Source Skin");
    test.seenOwner_ = GetWindow(dialog, GW_OWNER);
    test.ownerBlocked_ = !IsWindowEnabled(test.ownerHandle());
    if (test.answer_(dialog)) {
      KillTimer(nullptr, timer);
    } else if (++test.ticks_ == kPatienceTicks) {
      ADD_FAILURE() << "the dialog never showed the selection";
      // Cancelling closes the dialog so showAndThen returns and the test can end.
      press(dialog, IDCANCEL);
    }
  }

  static constexpr int kPatienceTicks = 1000;
  // The timer callback carries no pointer of its own, so the fixture is reached through this.
  static inline FolderDialogTest* running_ = nullptr;
  Answer answer_;
  int ticks_ = 0;
};

struct ChosenFolder {
  const char* what;
  std::function<std::u16string(const platform::TempFolder&)> path;
};

// Names each parameter by what in the test's output.
void PrintTo(const ChosenFolder& folder, std::ostream* out) { *out << folder.what; }

class FolderDialogChoice : public FolderDialogTest,
                           public testing::WithParamInterface<ChosenFolder> {
 protected:
  platform::TempFolder folder_;
};

TEST_P(FolderDialogChoice, ReturnsTheChosenFolderUnchanged) {
  const std::u16string chosen = GetParam().path(folder_);
  const std::u16string path = showAndThen([&](HWND dialog) {
    if (!select(dialog, chosen)) return false;
    press(dialog, IDOK);
    return true;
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
  EXPECT_EQ(showAndThen([](HWND dialog) {
              press(dialog, IDCANCEL);
              return true;
            }),
            u"");
  EXPECT_TRUE(sawTitle_);
}

TEST_F(FolderDialogTest, AnItemWithoutAFileSystemPathCannotBeConfirmed) {
  PIDLIST_ABSOLUTE computer = nullptr;
  // The computer item has no file system path.
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
  const std::u16string path = showAndThen([&](HWND dialog) {
    if (!select(dialog, computer)) return false;
    // With BIF_RETURNONLYFSDIRS the dialog disables OK for such an item.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    press(dialog, IDOK);  // with no effect: the dialog stays up
    press(dialog, IDCANCEL);
    return true;
  });
  // Freed only after the dialog has closed, since the answer selects it on each tick.
  CoTaskMemFree(computer);
  EXPECT_EQ(path, u"");
}

}  // namespace
