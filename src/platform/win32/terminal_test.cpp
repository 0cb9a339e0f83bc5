/*
 * Tests the writing of standard error against a real console and against a file. ConsoleTest saves
 * the three standard handles, gives the process a fresh console and opens its screen, and TearDown
 * frees that console and puts the handles back. rows() reads the screen back as text, so a test
 * can check what a user would see. The tests cover characters and carriage returns on the console,
 * a child tool sharing that console, and a file that gets the bytes unchanged.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/zip_writer.h"

namespace {

constexpr std::array<DWORD, 3> kStandardHandles = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                                   STD_ERROR_HANDLE};

// A console of the test's own, as the console window a user starts the tool from: what is
// written to it is read back from its screen, row by row, as the user sees it.
class ConsoleTest : public testing::Test {
 protected:
  // AllocConsole fails while a console is still attached, so FreeConsole must come first.
  void SetUp() override {
    for (size_t i = 0; i < kStandardHandles.size(); ++i) {
      ownHandles_[i] = GetStdHandle(kStandardHandles[i]);
    }
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    // CONOUT$ opens the new console's active screen whatever the standard handles point at, and
    // read access is needed for rows().
    screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen_, INVALID_HANDLE_VALUE);
  }

  void TearDown() override {
    if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    FreeConsole();
    for (size_t i = 0; i < kStandardHandles.size(); ++i) {
      // AllocConsole points the standard handles at the new console; putting the saved ones back
      // keeps later tests writing where they did before.
      SetStdHandle(kStandardHandles[i], ownHandles_[i]);
    }
  }

  // The rows from the top down to the cursor's, each without the blanks that end it.
  std::vector<std::wstring> rows() const {
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    GetConsoleScreenBufferInfo(screen_, &screen);
    std::vector<std::wstring> rows;
    // The cursor's row is included, so text ending in a newline gives a last, empty row.
    for (SHORT row = 0; row <= screen.dwCursorPosition.Y; ++row) {
      std::wstring text(static_cast<size_t>(screen.dwSize.X), L' ');
      DWORD read = 0;
      ReadConsoleOutputCharacterW(screen_, text.data(), static_cast<DWORD>(text.size()),
                                  COORD{0, row}, &read);
      // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row
      // becomes empty.
      text.resize(text.find_last_not_of(L' ') + 1);
      rows.push_back(text);
    }
    return rows;
  }

  HANDLE screen_ = INVALID_HANDLE_VALUE;

 private:
  std::array<HANDLE, kStandardHandles.size()> ownHandles_{};
};

TEST_F(ConsoleTest, ShowsTheCharactersAndAReturnRewritesTheLine) {
  SetStdHandle(STD_ERROR_HANDLE, screen_);
  EXPECT_TRUE(platform::StandardErrorIsTerminal());
  // Each write starts with a carriage return, so the second overwrites the first on the same row,
  // and its closing newline leaves the cursor on a second, empty row.
  platform::WriteStandardError("\rCaf\xC3\xA9 \xE2\x98\x83 1/2");
  platform::WriteStandardError("\rCaf\xC3\xA9 \xE2\x98\x83 2/2\n");
  EXPECT_EQ(rows(), (std::vector<std::wstring>{L"Caf\u00e9 \u2603 2/2", L""}));
}

// DatDesk starts the tool without a console; a user may start it from one. The tool started
// here shares the test's console, as it would the user's.
TEST_F(ConsoleTest, TheToolsProgressLineStaysOneLineAndEndsWithTheScan) {
  const platform::TempFolder folder;
  ASSERT_TRUE(CreateDirectoryA(folder.file("games").c_str(), nullptr));
  for (const char* game : {"a", "b", "c"}) {
    datutil::testing::WriteZip(folder.file("games/") + game + ".zip",
                               {{{"rom.bin", std::string(100000, *game)}}});
  }
  // The child can use the screen handle as its output only if the handle is inheritable and
  // CreateProcess is told to inherit.
  SetHandleInformation(screen_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = screen_;
  startup.hStdError = screen_;
  std::string commandLine = "datutil.exe games";
  PROCESS_INFORMATION tool{};
  // The tool runs in the temp folder, so the argument names the folder of three archives made
  // above.
  ASSERT_TRUE(CreateProcessA(DATUTIL_EXE_PATH, commandLine.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, folder.path().c_str(), &startup, &tool));
  WaitForSingleObject(tool.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(tool.hProcess, &status);
  CloseHandle(tool.hThread);
  CloseHandle(tool.hProcess);

  EXPECT_EQ(status, 0u);
  const std::vector<std::wstring> shown = rows();
  ASSERT_EQ(shown.size(), 2u);
  // Either the count alone or the count with a rate and time left matches, but all of it must be
  // on the first row.
  EXPECT_TRUE(
      std::regex_match(shown[0], std::wregex(LR"(3/3 archives(, \d+\.\d MB/s, \d+:\d\d left)?)")))
      << std::string(shown[0].begin(), shown[0].end());
  EXPECT_EQ(shown[1], L"");
}

TEST(FileAsStandardError, IsNoTerminalAndGetsTheBytesAsTheyAre) {
  const platform::TempFolder folder;
  const std::string path = folder.file("error.txt");
  const HANDLE own = GetStdHandle(STD_ERROR_HANDLE);
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_ERROR_HANDLE, file);
  const bool terminal = platform::StandardErrorIsTerminal();
  platform::WriteStandardError("\r1/2 Caf\xC3\xA9\n");
  // Standard error is put back and the file closed before the checks, so the file can be read back
  // whole.
  SetStdHandle(STD_ERROR_HANDLE, own);
  CloseHandle(file);

  EXPECT_FALSE(terminal);
  std::ifstream written(path, std::ios::binary);
  // Byte for byte: nothing is converted, and the newline gets no carriage return added.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "\r1/2 Caf\xC3\xA9\n");
}

}  // namespace
