#include "platform/tool_run.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/report_lines.h"
#include "platform/win32/code_page.h"

namespace platform {
namespace {

constexpr WORD kShowForceMinimize = 11;
constexpr DWORD kTerminatedStatus = 1;
constexpr UINT kEventsWaiting = WM_APP + 1;
constexpr wchar_t kRunWindowClass[] = L"DatDeskToolRun";

// Closes the handle it holds when dropped.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  ~Handle() { reset(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset(HANDLE handle = nullptr) {
    if (handle_) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

struct Pipe {
  Handle read;
  Handle write;
};

Pipe MakePipe() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) return {};
  return {Handle(read), Handle(write)};
}

// DatDesk's own tool says so in its version resource, in whichever language it carries.
bool IsDatDesksTool(const std::u16string& program) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(win32::Wide(program), &ignored);
  std::vector<BYTE> resource(size);
  if (size == 0 || !GetFileVersionInfoW(win32::Wide(program), 0, size, resource.data())) {
    return false;
  }
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translations), &length)) {
    return false;
  }
  const auto valueIs = [&](const Translation& translation, const wchar_t* name,
                           std::wstring_view expected) {
    wchar_t path[64];
    swprintf(path, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation.language,
             translation.codePage, name);
    wchar_t* value = nullptr;
    UINT valueLength = 0;
    return VerQueryValueW(resource.data(), path, reinterpret_cast<void**>(&value), &valueLength) &&
           std::wstring_view(value) == expected;
  };
  for (UINT index = 0; index < length / sizeof(Translation); ++index) {
    if (valueIs(translations[index], L"ProductName", L"DatDesk") &&
        valueIs(translations[index], L"InternalName", L"datutil")) {
      return true;
    }
  }
  return false;
}

// Our environment with the channel named in it, in place of any value it held before, as the
// block CreateProcess takes: each variable ended by a null, the whole by one more.
std::u16string ToolEnvironment(HANDLE reportEnd, HANDLE requestEnd) {
  const std::u16string variable = [] {
    const std::string name = kToolChannelVariable;
    return std::u16string(name.begin(), name.end()) + u"=";
  }();
  std::u16string block;
  wchar_t* ours = GetEnvironmentStringsW();
  for (const wchar_t* entry = ours; *entry; entry += wcslen(entry) + 1) {
    const std::u16string text(reinterpret_cast<const char16_t*>(entry), wcslen(entry));
    if (CompareStringOrdinal(win32::Wide(text), static_cast<int>(variable.size()),
                             win32::Wide(variable), static_cast<int>(variable.size()),
                             TRUE) == CSTR_EQUAL) {
      continue;
    }
    block += text + u'\0';
  }
  FreeEnvironmentStringsW(ours);
  const std::string channel = std::to_string(reinterpret_cast<std::uintptr_t>(reportEnd)) + "," +
                              std::to_string(reinterpret_cast<std::uintptr_t>(requestEnd));
  block += variable + std::u16string(channel.begin(), channel.end()) + u'\0';
  return block;
}

// Only the channel's ends pass to the tool, whatever else this process leaves inheritable.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return;
    }
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~InheritedHandles() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<BYTE> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Started with the command line exactly as built, with the environment and the inherited
// handles as the only additions: DatDesk's own tool through the wide interface, any other
// program through the ANSI one, and only when the code page holds its command line, since the
// program would get other text. Returns the process, or nothing when it was not started.
std::optional<PROCESS_INFORMATION> CreateToolProcess(const ProcessStart& start,
                                                     std::u16string& environment,
                                                     const InheritedHandles& inherited) {
  constexpr DWORD kFlags =
      NORMAL_PRIORITY_CLASS | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  PROCESS_INFORMATION process{};
  if (!inherited.list()) return std::nullopt;
  if (IsDatDesksTool(start.program)) {
    std::u16string commandLine = start.commandLine;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.wShowWindow = kShowForceMinimize;
    startup.lpAttributeList = inherited.list();
    if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr,
                        TRUE, kFlags, environment.data(), win32::Wide(start.workingDirectory),
                        &startup.StartupInfo, &process)) {
      return std::nullopt;
    }
    return process;
  }
  std::string commandLine = win32::AnsiFromText(start.commandLine);
  const std::string workingDirectory = win32::AnsiFromText(start.workingDirectory);
  if (win32::TextFromAnsi(commandLine) != start.commandLine ||
      win32::TextFromAnsi(workingDirectory) != start.workingDirectory) {
    return std::nullopt;
  }
  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.wShowWindow = kShowForceMinimize;
  startup.lpAttributeList = inherited.list();
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, kFlags,
                      environment.data(), workingDirectory.c_str(), &startup.StartupInfo,
                      &process)) {
    return std::nullopt;
  }
  return process;
}

// What the thread that follows the tool hands to the window's thread.
struct Waiting {
  std::mutex mutex;
  HWND window = nullptr;  // none once the run was dropped
  std::vector<std::string> lines;
  std::optional<int> exitStatus;
};

void Hand(Waiting& waiting, std::vector<std::string> lines, std::optional<int> exitStatus) {
  const std::lock_guard lock(waiting.mutex);
  if (!waiting.window) return;
  const bool nothingWaited = waiting.lines.empty() && !waiting.exitStatus;
  for (std::string& line : lines) waiting.lines.push_back(std::move(line));
  waiting.exitStatus = exitStatus;
  if (nothingWaited) PostMessageW(waiting.window, kEventsWaiting, 0, 0);
}

// Runs on a thread of its own: an anonymous pipe can only be read by blocking. The tool alone
// holds the channel's other end, so the channel closes when the tool ends (or hands the end to
// a program of its own that outlives it) and the end comes after the last report; the exit
// status comes from the process. After a drop, reports are read and dropped until then.
void FollowTool(const std::shared_ptr<Waiting>& waiting, Handle reports, Handle process) {
  ReportLines lines;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(reports.get(), buffer, sizeof(buffer), &count, nullptr) && count > 0) {
    Hand(*waiting, lines.add(std::string_view(buffer, count)), std::nullopt);
  }
  reports.reset();
  WaitForSingleObject(process.get(), INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.get(), &exitCode);
  std::vector<std::string> tail;
  if (std::optional<std::string> line = lines.finish()) tail.push_back(std::move(*line));
  Hand(*waiting, std::move(tail), static_cast<int>(exitCode));
}

class Win32ToolRun : public ToolRun {
 public:
  Win32ToolRun(Handle requests, Handle process, std::shared_ptr<Waiting> waiting,
               ToolRunEvents events)
      : requests_(std::move(requests)),
        process_(std::move(process)),
        waiting_(std::move(waiting)),
        events_(std::move(events)) {
    SetWindowLongPtrW(waiting_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  ~Win32ToolRun() override {
    *alive_ = false;
    HWND window = nullptr;
    {
      const std::lock_guard lock(waiting_->mutex);
      window = std::exchange(waiting_->window, nullptr);
    }
    if (window) DestroyWindow(window);
  }

  void requestStop() override {
    constexpr char kStop[] = "stop\n";
    DWORD written = 0;
    if (requests_) WriteFile(requests_.get(), kStop, sizeof(kStop) - 1, &written, nullptr);
  }

  void terminate() override {
    if (process_) TerminateProcess(process_.get(), kTerminatedStatus);
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kEventsWaiting) return DefWindowProcW(window, message, wParam, lParam);
    if (auto* run = reinterpret_cast<Win32ToolRun*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      run->deliverWaiting();
    }
    return 0;
  }

 private:
  void deliverWaiting() {
    std::vector<std::string> lines;
    std::optional<int> exitStatus;
    {
      const std::lock_guard lock(waiting_->mutex);
      lines.swap(waiting_->lines);
      exitStatus = std::exchange(waiting_->exitStatus, std::nullopt);
    }
    const std::shared_ptr<bool> alive = alive_;
    for (const std::string& line : lines) {
      if (events_.onReport) events_.onReport(line);
      if (!*alive) return;
    }
    if (!exitStatus) return;
    requests_.reset();
    process_.reset();
    if (events_.onEnd) events_.onEnd(*exitStatus);
  }

  Handle requests_;
  Handle process_;
  std::shared_ptr<Waiting> waiting_;
  ToolRunEvents events_;
  // Whether this run still exists after an event was delivered: the receiver may drop it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A window of no size that no one sees, so that the events come through the thread's message
// queue, in whichever loop runs it: a message box's too.
HWND MakeRunWindow() {
  static const bool registered = [] {
    WNDCLASSEXW runClass{};
    runClass.cbSize = sizeof(runClass);
    runClass.lpfnWndProc = Win32ToolRun::WindowProc;
    runClass.hInstance = GetModuleHandleW(nullptr);
    runClass.lpszClassName = kRunWindowClass;
    return RegisterClassExW(&runClass) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExW(0, kRunWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

std::unique_ptr<ToolRun> StartToolRun(const ProcessStart& start, ToolRunEvents events) {
  Pipe reports = MakePipe();
  Pipe requests = MakePipe();
  if (!reports.read || !requests.read) return nullptr;
  SetHandleInformation(reports.write.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(requests.read.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  std::u16string environment = ToolEnvironment(reports.write.get(), requests.read.get());
  const InheritedHandles inherited({reports.write.get(), requests.read.get()});
  HWND window = MakeRunWindow();
  if (!window) return nullptr;
  const std::optional<PROCESS_INFORMATION> process =
      CreateToolProcess(start, environment, inherited);
  if (!process) {
    DestroyWindow(window);
    return nullptr;
  }
  CloseHandle(process->hThread);
  Handle processHandle(process->hProcess);
  // The tool holds its ends now; with ours closed, its end closes the channel.
  reports.write.reset();
  requests.read.reset();
  // The thread waits on a handle of its own, which outlives a dropped run.
  HANDLE followed = nullptr;
  DuplicateHandle(GetCurrentProcess(), processHandle.get(), GetCurrentProcess(), &followed, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  auto waiting = std::make_shared<Waiting>();
  waiting->window = window;
  auto run = std::make_unique<Win32ToolRun>(std::move(requests.write), std::move(processHandle),
                                            waiting, std::move(events));
  std::thread(FollowTool, waiting, std::move(reports.read), Handle(followed)).detach();
  return run;
}

}  // namespace platform
