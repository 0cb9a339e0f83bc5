/*
 * Tests the Windows tool channel by starting the tool as a child with two anonymous pipes, one it
 * writes reports to and one it reads requests from. start() names the child's ends in the channel
 * variable and then closes the test's copies, so a pipe ends when the child's end closes.
 * readReports() gathers newline-ended lines across calls, up to the end of the pipe or up to a
 * wanted line. The tests cover a normal run, a stop request, and a parent that closes both of its
 * ends.
 */
#include "platform/tool_channel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/zip_writer.h"
#include "toolrun/channel_name.h"
#include "toolrun/exit_status.h"
#include "toolrun/report.h"
#include "toolrun/run_id.h"

namespace {

// The Linux build's channel, made of descriptors, is tested through the tool's process in
// tool_test.py; a Windows program under Wine sees inherited descriptors as no handles, so the
// Windows build's channel is tested here, with inheritable pipe handles as DatDesk makes them.
class ToolChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryA(folder_.file("games").c_str(), nullptr));
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    ASSERT_TRUE(CreatePipe(&reports_, &toolReports_, &inherited, 0));
    ASSERT_TRUE(CreatePipe(&toolRequests_, &requests_, &inherited, 0));
    // The test's own ends must not pass to the child: a child holding the requests' write end
    // would keep that pipe from ever ending when the test closes it.
    SetHandleInformation(reports_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(requests_, HANDLE_FLAG_INHERIT, 0);
  }

  void TearDown() override {
    for (HANDLE handle :
         {reports_, toolReports_, toolRequests_, requests_, tool_.hProcess, tool_.hThread}) {
      // Ends already closed by start() or by a test were set to nullptr and are skipped.
      if (handle != nullptr) CloseHandle(handle);
    }
  }

  void makeGames(int count, std::size_t bytes) {
    for (int game = 0; game < count; ++game) {
      // Each archive's contents are filled with its own index byte, so game 2 gets g2.zip full of
      // the byte 2 and no two archives are alike.
      datutil::testing::WriteZip(folder_.file("games/g" + std::to_string(game) + ".zip"),
                                 {{{"rom.bin", std::string(bytes, static_cast<char>(game))}}});
    }
  }

  void putOldDat() { std::ofstream(folder_.file("t.dat"), std::ios::binary) << kOldDat; }

  std::string dat() const {
    std::ifstream file(folder_.file("t.dat"), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  // The tool inherits its ends, named in the variable, and the test lets go of them.
  void start(const std::string& arguments) {
    // The handle values go as decimal text, the reports end first, joined by a comma; inherited
    // handles keep the same values in the child.
    const std::string channel = std::to_string(reinterpret_cast<INT_PTR>(toolReports_)) + "," +
                                std::to_string(reinterpret_cast<INT_PTR>(toolRequests_));
    SetEnvironmentVariableA(toolrun::kChannelVariable, channel.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "datutil.exe " + arguments;
    const bool started =
        CreateProcessA(DATUTIL_EXE_PATH, commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW, nullptr, folder_.path().c_str(), &startup, &tool_);
    // CreateProcess has already copied the environment, so clearing the variable keeps it out of
    // this process and out of later starts.
    SetEnvironmentVariableA(toolrun::kChannelVariable, nullptr);
    ASSERT_TRUE(started);
    // With the test's copies of the child's ends closed, a read from reports_ fails once the
    // tool's end closes, and that ends readReports().
    CloseHandle(std::exchange(toolReports_, nullptr));
    CloseHandle(std::exchange(toolRequests_, nullptr));
  }

  // Up to the end of the reports: the tool's end, or the line wanted.
  std::vector<std::string> readReports(const std::string& until = {}) {
    char byte = 0;
    DWORD count = 0;
    // A line still missing its newline stays in line_ for the next call.
    while (ReadFile(reports_, &byte, 1, &count, nullptr) && count == 1) {
      if (byte != '\n') {
        line_ += byte;
        continue;
      }
      lines_.push_back(std::exchange(line_, {}));
      // Since every line starts with the empty string, an empty prefix would stop at the first
      // line, so the check needs a prefix to be given; with none, reading goes on to the end.
      if (lines_.back().starts_with(until) && !until.empty()) break;
    }
    return lines_;
  }

  DWORD waitForTheEnd() {
    // The wait is limited to 120000 ms, two minutes.
    EXPECT_EQ(WaitForSingleObject(tool_.hProcess, 120000), WAIT_OBJECT_0);
    DWORD status = 0;
    GetExitCodeProcess(tool_.hProcess, &status);
    return status;
  }

  static constexpr char kOldDat[] = "game ( name old )\n";
  const platform::TempFolder folder_;
  HANDLE reports_ = nullptr;
  HANDLE toolReports_ = nullptr;
  HANDLE toolRequests_ = nullptr;
  HANDLE requests_ = nullptr;
  PROCESS_INFORMATION tool_{};

 private:
  std::string line_;
  std::vector<std::string> lines_;
};

TEST_F(ToolChannelTest, ReportsTheCountsAndTheDatWritten) {
  makeGames(3, 1000);
  start("-o t.dat games");
  const std::vector<std::string> reports = readReports();
  EXPECT_EQ(waitForTheEnd(), 0u);
  // At least the first line, the total, and the three closing lines; the progress lines in between
  // are not checked, so the closing lines are counted from the end.
  ASSERT_GE(reports.size(), 5u);
  const std::optional<toolrun::Report> hello = toolrun::Decode(reports.front());
  ASSERT_TRUE(hello && std::holds_alternative<toolrun::Hello>(*hello)) << reports.front();
  EXPECT_EQ(std::get<toolrun::Hello>(*hello).version, toolrun::kChannelVersion);
  EXPECT_TRUE(toolrun::IsRunId(std::get<toolrun::Hello>(*hello).runId)) << reports.front();
  EXPECT_EQ(reports[1], "total 3");
  EXPECT_EQ(reports[reports.size() - 3], "done 3");
  EXPECT_EQ(reports[reports.size() - 2], "disks 0");
  EXPECT_EQ(reports.back(), "written 3 3 0 t.dat");
}

TEST_F(ToolChannelTest, AStopRequestEndsTheRunAsCtrlCDoesKeepingTheOldDat) {
  // There are 300 archives of 256 KiB each, so a lot of scanning is left when the stop is written.
  makeGames(300, 256 * 1024);
  putOldDat();
  start("-x -o t.dat games");
  readReports("total ");
  DWORD written = 0;
  // The count of 10 covers both lines with their newlines, 5 bytes each; the stop comes after
  // another request line.
  ASSERT_TRUE(WriteFile(requests_, "what\nstop\n", 10, &written, nullptr));
  const std::vector<std::string> reports = readReports();
  EXPECT_EQ(waitForTheEnd(), static_cast<DWORD>(toolrun::kStoppedOnWindows));
  EXPECT_EQ(reports.back(), "stopped");
  // The old dat must be untouched, and no file whose name starts with a tilde may remain in the
  // folder; a file that does is named in the failure message.
  EXPECT_EQ(dat(), kOldDat);
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA(folder_.file("~*").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// DatDesk closed: the end of the requests, and then no one reading the reports.
TEST_F(ToolChannelTest, DatDeskGoneTheRunGoesOnAndWritesItsDat) {
  makeGames(100, 64 * 1024);
  putOldDat();
  start("-x -o t.dat games");
  // Once this report line has come, the tool is using its channel, and the test then closes both
  // of its ends while the run goes on.
  readReports("datutil 1");
  CloseHandle(std::exchange(requests_, nullptr));
  CloseHandle(std::exchange(reports_, nullptr));
  // Even with its requests ended and its reports unread, the tool must exit with 0 and replace the
  // old dat.
  EXPECT_EQ(waitForTheEnd(), 0u);
  EXPECT_NE(dat(), kOldDat);
}

}  // namespace
