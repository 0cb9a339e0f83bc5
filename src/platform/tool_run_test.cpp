#include "platform/tool_run.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/code_page.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_processes.h"
#include "testing/driving.h"
#include "testing/temp_folder.h"
#include "toolrun/command_line.h"
#include "toolrun/exit_status.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(30);

#ifdef _WIN32
constexpr int kTerminatedStatus = toolrun::kEndedFromOutsideOnWindows;
#else
constexpr int kTerminatedStatus = toolrun::StoppedBySignal(toolrun::kSigterm);
#endif

std::u16string Text(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// The stand-in's commands, each quoted, in both forms, as DatDesk's launch gives a call.
ProcessStart StartOf(const std::u16string& program, const std::vector<std::u16string>& arguments,
                     const std::string& workingDirectory) {
  std::u16string line = u"\"" + program + u"\"";
  for (const std::u16string& argument : arguments) line += u" \"" + argument + u"\"";
  const toolrun::CommandLine call(line);
  return {.commandLine = call.line(),
          .arguments = call.arguments(),
          .workingDirectory = fs::path(workingDirectory).u16string()};
}

// Follows one run of the stand-in, letting the event loop run only while a test waits.
class ToolRunTest : public testing::Test {
 protected:
  bool start(const std::vector<std::u16string>& arguments,
             const std::u16string& program = Text(TOOL_RUN_STANDIN_PATH)) {
    run_ = StartToolRun(StartOf(program, arguments, folder_.path()),
                        {.onReports =
                             [this](const std::vector<std::string>& lines) {
                               ++events_;
                               reports_.insert(reports_.end(), lines.begin(), lines.end());
                               if (std::find(lines.begin(), lines.end(), dropOn_) != lines.end()) {
                                 run_.reset();
                               }
                             },
                         .onEnd =
                             [this](int exitStatus) {
                               EXPECT_FALSE(exitStatus_) << "a second end";
                               exitStatus_ = exitStatus;
                             }});
    return run_ != nullptr;
  }

  static bool RunEventsUntil(const std::function<bool()>& done) {
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < deadline;) {
      driving::ProcessEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  bool runUntilEnded() {
    return RunEventsUntil([this] { return exitStatus_.has_value(); });
  }
  bool runUntilReported(const std::string& line) {
    return RunEventsUntil([this, line] {
      return std::find(reports_.begin(), reports_.end(), line) != reports_.end();
    });
  }

  TempFolder folder_;
  std::unique_ptr<ToolRun> run_;
  std::vector<std::string> reports_;
  int events_ = 0;
  std::optional<int> exitStatus_;
  // The report on whose event the window drops the run, from within the event.
  std::string dropOn_;
};

// The tool writes the rest only once the first line has arrived, so that they come in reads of
// their own.
TEST_F(ToolRunTest, ReportsArriveInOrderThenTheEndWithTheToolsStatus) {
  const std::string longest(4096, 'x');
  ASSERT_TRUE(start({u"report", u"first", u"await", u"report", u"total 3", u"long", u"5000",
                     u"report", u"done 3", u"unended", u"written", u"exit", u"1"}));
  ASSERT_TRUE(runUntilReported("first"));
  const int eventsBefore = events_;

  run_->requestStop();

  ASSERT_TRUE(runUntilEnded());
  EXPECT_GT(events_, eventsBefore);
  EXPECT_EQ(reports_, (std::vector<std::string>{"first", "total 3", longest, "done 3", "written"}));
  EXPECT_EQ(exitStatus_, 1);
}

TEST_F(ToolRunTest, AStopRequestReachesTheTool) {
  ASSERT_TRUE(start({u"report", u"ready", u"echo", u"echo"}));
  ASSERT_TRUE(runUntilReported("ready"));

  run_->requestStop();
  run_->requestStop();

  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(reports_, (std::vector<std::string>{"ready", "request stop", "request stop"}));
  EXPECT_EQ(exitStatus_, 0);
}

TEST_F(ToolRunTest, TerminateEndsTheToolThePlatformsWay) {
  ASSERT_TRUE(start({u"report", u"ready", u"sleep", u"60000"}));
  ASSERT_TRUE(runUntilReported("ready"));

  run_->terminate();

  ASSERT_TRUE(runUntilEnded());
  EXPECT_EQ(exitStatus_, kTerminatedStatus);
  // Nothing is left to stop once it has ended.
  run_->terminate();
  run_->requestStop();
}

TEST_F(ToolRunTest, AProgramThatCannotBeStartedGivesNoRun) {
  EXPECT_FALSE(start({}, fs::path(folder_.file("missing.exe")).u16string()));
}

// The tool outlives the run it was dropped from, and when it ends nothing is left of it, and
// no event reaches the window that dropped it. The tool goes on once the drop has closed the
// requests, and writes more than the channel holds, which fails only once the reports are
// closed too.
TEST_F(ToolRunTest, ADroppedRunLeavesTheToolToRunToItsEnd) {
  const std::string mark = folder_.file("mark.txt");
  ASSERT_TRUE(start(
      {u"report", u"ready", u"await", u"long", u"1000000", u"mark", fs::path(mark).u16string()}));
  ASSERT_TRUE(runUntilReported("ready"));

  run_.reset();

  ASSERT_TRUE(RunEventsUntil([&] { return fs::exists(mark); }));
  ChildProcesses children;
  EXPECT_TRUE(RunEventsUntil([&] {
    children = OwnChildrenOnceEnded();
    return children.running == 0 && children.unreaped == 0;
  })) << children.running
      << " running, " << children.unreaped << " unreaped";
  EXPECT_EQ(reports_, std::vector<std::string>{"ready"});
  EXPECT_FALSE(exitStatus_);
  // The channel was closed under it.
  std::ifstream marked(mark);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(marked), {}), "broken");
}

// The tool writes the rest, and ends, only once the drop has closed the channel.
TEST_F(ToolRunTest, ARunDroppedWithinAnEventDeliversNothingMore) {
  dropOn_ = "total 3";
  ASSERT_TRUE(
      start({u"report", u"total 3", u"await", u"report", u"done 1", u"unended", u"done 2"}));

  ASSERT_TRUE(RunEventsUntil([this] { return !run_; }));
  ChildProcesses children;
  EXPECT_TRUE(RunEventsUntil([&] {
    children = OwnChildrenOnceEnded();
    return children.running == 0 && children.unreaped == 0;
  }));
  EXPECT_EQ(events_, 1);
  EXPECT_EQ(reports_, std::vector<std::string>{"total 3"});
  EXPECT_FALSE(exitStatus_);
}

// SIGKILL on Linux, to the tool's whole group; TerminateProcess on Windows.
TEST_F(ToolRunTest, KillEndsAToolThatIgnoresEverythingElse) {
  ASSERT_TRUE(start({u"ignore-stop", u"report", u"ready", u"sleep", u"60000"}));
  ASSERT_TRUE(runUntilReported("ready"));
  EXPECT_GT(run_->processId(), 0);

  run_->requestStop();
  run_->kill();

  ASSERT_TRUE(runUntilEnded());
#ifdef _WIN32
  EXPECT_EQ(exitStatus_, kTerminatedStatus);
#else
  EXPECT_EQ(exitStatus_, 128 + 9);
#endif
}

// What the tool wrote before it ended comes, though its child holds the channel open.
TEST_F(ToolRunTest, TheEndComesWithTheToolsProcessThoughItsChildHoldsTheChannel) {
  ASSERT_TRUE(start({u"spawn", u"report", u"total 3", u"unended", u"done 1", u"exit", u"3"}));

  ASSERT_TRUE(runUntilEnded());

  EXPECT_EQ(reports_, (std::vector<std::string>{"total 3", "done 1"}));
  EXPECT_EQ(exitStatus_, 3);
  EXPECT_FALSE(fs::exists(folder_.file("released")));
  std::ofstream(folder_.file("release")).close();
  EXPECT_TRUE(RunEventsUntil([this] { return fs::exists(folder_.file("released")); }));
}

#ifdef _WIN32
std::vector<std::string> OwnEnvironment() {
  std::vector<std::string> variables;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    variables.push_back(win32::Utf8FromText(win32::TextOf(entry)));
  }
  FreeEnvironmentStringsW(block);
  return variables;
}
#else
std::vector<std::string> OwnEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  return variables;
}
#endif

TEST_F(ToolRunTest, TheChannelIsTheOnlyChangeToTheEnvironment) {
  ASSERT_TRUE(start({u"environment"}));
  ASSERT_TRUE(runUntilEnded());

  std::vector<std::string> received;
  std::string channel;
  for (const std::string& line : reports_) {
    const std::string variable = line.substr(line.find(' ') + 1);
    if (variable.starts_with("DATDESK_CHANNEL=")) {
      channel = variable;
    } else {
      received.push_back(variable);
    }
  }
  std::vector<std::string> ours = OwnEnvironment();
  std::sort(ours.begin(), ours.end());
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, ours);
  std::istringstream numbers(channel.substr(channel.find('=') + 1));
  unsigned long long report = 0;
  unsigned long long request = 0;
  char comma = '\0';
  EXPECT_TRUE(numbers >> report >> comma >> request && comma == ',' && numbers.eof()) << channel;
}

// A pipe whose writing end this process would hand to any program it starts: whether the
// tool got it too shows once ours is closed, as the pipe then ends only when the tool's does.
#ifdef _WIN32
class LeakablePipe {
 public:
  LeakablePipe() {
    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES), .bInheritHandle = TRUE};
    CreatePipe(&read_, &write_, &inheritable, 0);
    SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
  }
  ~LeakablePipe() { CloseHandle(read_); }
  void closeWritingEnd() { CloseHandle(write_); }
  bool ended() const {
    DWORD available = 0;
    return !PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr) &&
           GetLastError() == ERROR_BROKEN_PIPE;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};
#else
class LeakablePipe {
 public:
  LeakablePipe() {
    pipe(ends_);
    fcntl(ends_[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends_[0], F_SETFL, O_NONBLOCK);
  }
  ~LeakablePipe() { close(ends_[0]); }
  void closeWritingEnd() { close(ends_[1]); }
  bool ended() const {
    char byte = '\0';
    return read(ends_[0], &byte, 1) == 0;
  }

 private:
  int ends_[2] = {-1, -1};
};
#endif

TEST_F(ToolRunTest, OnlyTheChannelsEndsPassToTheTool) {
  LeakablePipe pipe;
  ASSERT_TRUE(start({u"report", u"ready", u"sleep", u"60000"}));
  ASSERT_TRUE(runUntilReported("ready"));

  pipe.closeWritingEnd();

  EXPECT_TRUE(pipe.ended());
  run_->terminate();
  ASSERT_TRUE(runUntilEnded());
}

#ifndef _WIN32
TEST_F(ToolRunTest, AToolEndedByASignalEndsWithItsNumber) {
  ASSERT_TRUE(start({u"report", u"ready", u"kill"}));

  ASSERT_TRUE(runUntilEnded());

  EXPECT_EQ(reports_, std::vector<std::string>{"ready"});
  EXPECT_EQ(exitStatus_, 128 + 9);
}
#endif

#ifdef _WIN32
// A letter outside the ANSI code page, in a folder's name as in a dat's.
const std::u16string kGameFolder = u"D:\\\u30B2\u30FC\u30E0 \u0142";

TEST_F(ToolRunTest, DatDesksOwnToolGetsTheWideCommandLineExactly) {
  const ProcessStart wide =
      StartOf(Text(TOOL_RUN_STANDIN_PATH), {u"command-line", kGameFolder}, folder_.path());
  run_ = StartToolRun(wide, {.onReports =
                                 [this](const std::vector<std::string>& lines) {
                                   reports_.insert(reports_.end(), lines.begin(), lines.end());
                                 },
                             .onEnd = [this](int exitStatus) { exitStatus_ = exitStatus; }});
  ASSERT_TRUE(run_);

  ASSERT_TRUE(runUntilEnded());

  EXPECT_EQ(reports_,
            std::vector<std::string>{"command-line " + win32::Utf8FromText(wide.commandLine)});
}

// Another program would get the line changed by the ANSI code page, so it is not started;
// a line the code page holds starts it, with the channel.
TEST_F(ToolRunTest, AnotherProgramStartsOnlyWhenTheCodePageHoldsItsLine) {
  const std::u16string other = Text(OTHER_TOOL_STANDIN_PATH);
  EXPECT_FALSE(start({u"report", kGameFolder}, other));

  ASSERT_TRUE(start({u"report", u"Spiele f\u00FCr"}, other));
  ASSERT_TRUE(runUntilEnded());
  // The stand-in reads its arguments in the ANSI code page too.
  EXPECT_EQ(reports_, std::vector<std::string>{"Spiele f\xFCr"});
}
#endif

}  // namespace
}  // namespace platform
