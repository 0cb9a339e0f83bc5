#include "platform/tool_run.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/run_follower.h"
#include "platform/win32/code_page.h"

namespace platform {
namespace {

constexpr WORD kShowForceMinimize = 11;
constexpr UINT kEventsWaiting = WM_APP + 1;
constexpr wchar_t kRunWindowClass[] = L"DatDeskToolRun";
// What one delivery brings at most, and how much the thread that reads the channel lets wait
// before it reads on: a tool that floods the channel is read no faster than the window handles
// it, and the memory stays bounded.
constexpr DWORD kSliceBytes = RunFollower::kSliceBytes;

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

// A pipe whose reading end can wait for more together with other things: a named pipe of one
// instance, connected at once; the tool's end is an ordinary handle, as CreatePipe gives.
Pipe MakeReportPipe() {
  static std::atomic<unsigned> made = 0;
  const std::wstring name = L"\\\\.\\pipe\\DatDesk-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(++made);
  const HANDLE read = CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kSliceBytes,
      kSliceBytes, 0, nullptr);
  if (read == INVALID_HANDLE_VALUE) return {};
  Handle reading(read);
  const HANDLE write = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (write == INVALID_HANDLE_VALUE) return {};
  return {std::move(reading), Handle(write)};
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
    const std::string_view name = ChannelVariable();
    return std::u16string(name.begin(), name.end()) + u"=";
  }();
  std::u16string block;
  wchar_t* ours = GetEnvironmentStringsW();
  for (const wchar_t* entry = ours; *entry; entry += wcslen(entry) + 1) {
    const std::u16string text(win32::TextOf(entry));
    if (CompareStringOrdinal(win32::Wide(text), static_cast<int>(variable.size()),
                             win32::Wide(variable), static_cast<int>(variable.size()),
                             TRUE) == CSTR_EQUAL) {
      continue;
    }
    block += text + u'\0';
  }
  FreeEnvironmentStringsW(ours);
  const std::string channel =
      ChannelValue(static_cast<long long>(reinterpret_cast<std::uintptr_t>(reportEnd)),
                   static_cast<long long>(reinterpret_cast<std::uintptr_t>(requestEnd)));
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
  if (IsDatDesksTool(start.arguments.front())) {
    std::u16string commandLine = start.commandLine;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.wShowWindow = kShowForceMinimize;
    startup.lpAttributeList = inherited.list();
    if (!CreateProcessW(nullptr, win32::Wide(commandLine), nullptr, nullptr, TRUE, kFlags,
                        environment.data(), win32::Wide(start.workingDirectory),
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
  std::condition_variable taken;
  HWND window = nullptr;  // none once the run was dropped
  Handle dropped;         // set when the run is dropped
  std::string bytes;
  std::optional<int> exitStatus;
  bool called = false;  // a message or the timer comes for what waits
};

void Hand(Waiting& waiting, std::string_view bytes, std::optional<int> exitStatus) {
  std::unique_lock lock(waiting.mutex);
  waiting.taken.wait(lock, [&] { return !waiting.window || waiting.bytes.size() < kSliceBytes; });
  if (!waiting.window) return;
  waiting.bytes += bytes;
  waiting.exitStatus = exitStatus;
  if (!waiting.called) {
    waiting.called = true;
    PostMessageW(waiting.window, kEventsWaiting, 0, 0);
  }
}

// Reads the channel without blocking the thread, so that the process's end or the run's drop
// can break off a read that waits.
class ChannelReader {
 public:
  struct Read {
    DWORD count = 0;
    bool open = true;                // false at the channel's end: every writer closed it
    std::optional<DWORD> stoppedBy;  // which of the handles to stop on was set
  };

  explicit ChannelReader(HANDLE reports)
      : reports_(reports), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    overlapped_.hEvent = done_.get();
  }

  Read read(std::span<char> buffer, std::span<const HANDLE> stops) {
    Read read;
    ResetEvent(done_.get());
    if (!ReadFile(reports_, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                  &overlapped_) &&
        GetLastError() != ERROR_IO_PENDING) {
      read.open = false;
      return read;
    }
    std::vector<HANDLE> handles{done_.get()};
    handles.insert(handles.end(), stops.begin(), stops.end());
    const DWORD which = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                               FALSE, INFINITE) -
                        WAIT_OBJECT_0;
    if (which != 0) {
      read.stoppedBy = which - 1;
      CancelIoEx(reports_, &overlapped_);
    }
    // After a cancel, what the read took before it still counts.
    if (!GetOverlappedResult(reports_, &overlapped_, &read.count, TRUE)) {
      read.open = GetLastError() == ERROR_OPERATION_ABORTED;
    }
    return read;
  }

  // What the channel holds now, without waiting for more.
  DWORD waiting() const {
    DWORD available = 0;
    return PeekNamedPipe(reports_, nullptr, 0, nullptr, &available, nullptr) ? available : 0;
  }

 private:
  HANDLE reports_;
  Handle done_;
  OVERLAPPED overlapped_{};
};

// Runs on a thread of its own, following the tool until its process ends: a program the tool
// started may hold the channel open long after. What the channel holds then is read at once,
// and the rest dropped. After a drop, the thread ends and the channel closes.
void FollowTool(const std::shared_ptr<Waiting>& waiting, Handle reports, Handle process) {
  ChannelReader reader(reports.get());
  std::vector<char> buffer(kSliceBytes);
  const HANDLE stops[] = {process.get(), waiting->dropped.get()};
  constexpr DWORD kEnded = 0;
  const auto hand = [&](DWORD count) {
    if (count > 0) Hand(*waiting, std::string_view(buffer.data(), count), std::nullopt);
  };
  std::optional<DWORD> stoppedBy;
  for (bool open = true; open && !stoppedBy;) {
    const ChannelReader::Read read = reader.read(buffer, stops);
    hand(read.count);
    open = read.open;
    stoppedBy = read.stoppedBy;
  }
  if (!stoppedBy) stoppedBy = WaitForMultipleObjects(2, stops, FALSE, INFINITE) - WAIT_OBJECT_0;
  if (*stoppedBy != kEnded) return;
  for (DWORD left = reader.waiting(); left > 0;) {
    const std::span<char> part = std::span(buffer).first(std::min<DWORD>(left, kSliceBytes));
    const ChannelReader::Read read = reader.read(part, std::span(stops).last(1));
    hand(read.count);
    if (read.count == 0 || read.stoppedBy) return;
    left -= std::min(left, read.count);
  }
  reports.reset();
  DWORD exitCode = 0;
  GetExitCodeProcess(process.get(), &exitCode);
  Hand(*waiting, {}, static_cast<int>(exitCode));
}

// The tool's process and DatDesk's end of the requests, and the window through which the
// thread that reads the channel wakes the event loop.
class Win32ToolProcess : public ToolProcess {
 public:
  Win32ToolProcess(Handle requests, PROCESS_INFORMATION process, std::shared_ptr<Waiting> waiting)
      : requests_(std::move(requests)),
        process_(process.hProcess),
        processId_(process.dwProcessId),
        window_(waiting->window),
        waiting_(std::move(waiting)) {}

  ~Win32ToolProcess() override {
    {
      const std::lock_guard lock(waiting_->mutex);
      waiting_->window = nullptr;
    }
    waiting_->taken.notify_all();
    SetEvent(waiting_->dropped.get());
    DestroyWindow(window_);
  }
  Win32ToolProcess(const Win32ToolProcess&) = delete;
  Win32ToolProcess& operator=(const Win32ToolProcess&) = delete;

  void follow(RunFollower& follower) {
    follower_ = &follower;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  long long processId() const override { return processId_; }

  void writeRequest(std::string_view bytes) override {
    DWORD written = 0;
    if (requests_) {
      WriteFile(requests_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
  }

  void terminate(int exitCode) override {
    if (process_) TerminateProcess(process_.get(), static_cast<UINT>(exitCode));
  }

  // Windows has no gentler way for a program without the channel: both end it the same.
  void kill(int exitCode) override { terminate(exitCode); }

  void closeChannel() override {
    requests_.reset();
    process_.reset();
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool due = message == kEventsWaiting || (message == WM_TIMER && wParam == kNextTimer);
    if (!due) return DefWindowProcW(window, message, wParam, lParam);
    if (auto* process =
            reinterpret_cast<Win32ToolProcess*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      process->deliverWaiting();
    }
    return 0;
  }

 private:
  // After each delivery the next comes by a timer, whose message Windows hands out only once
  // the user's input and the painting are done: a posted message would come first.
  static constexpr UINT_PTR kNextTimer = 1;

  // At most a slice; the end only once all before it was delivered.
  void deliverWaiting() {
    KillTimer(window_, kNextTimer);
    std::string bytes;
    std::optional<int> exitStatus;
    {
      const std::lock_guard lock(waiting_->mutex);
      const std::size_t slice = std::min<std::size_t>(waiting_->bytes.size(), kSliceBytes);
      bytes = waiting_->bytes.substr(0, slice);
      waiting_->bytes.erase(0, slice);
      if (waiting_->bytes.empty()) exitStatus = std::exchange(waiting_->exitStatus, std::nullopt);
      waiting_->called = !bytes.empty() || exitStatus;
    }
    waiting_->taken.notify_all();
    if (exitStatus) {
      follower_->end(bytes, {.exitCode = *exitStatus});
    } else if (follower_->report(bytes) && !bytes.empty()) {
      SetTimer(window_, kNextTimer, USER_TIMER_MINIMUM, nullptr);
    }
  }

  Handle requests_;
  Handle process_;
  DWORD processId_;
  HWND window_;
  std::shared_ptr<Waiting> waiting_;
  RunFollower* follower_ = nullptr;
};

// A window of no size that no one sees, so that the events come through the thread's message
// queue, in whichever loop runs it: a message box's too.
HWND MakeRunWindow() {
  static const bool registered = [] {
    WNDCLASSEXW runClass{};
    runClass.cbSize = sizeof(runClass);
    runClass.lpfnWndProc = Win32ToolProcess::WindowProc;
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
  if (start.arguments.empty()) return nullptr;
  Pipe reports = MakeReportPipe();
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
  // The tool holds its ends now; with ours closed, its end closes the channel.
  reports.write.reset();
  requests.read.reset();
  // The thread waits on a handle of its own, which outlives a dropped run.
  HANDLE followed = nullptr;
  DuplicateHandle(GetCurrentProcess(), process->hProcess, GetCurrentProcess(), &followed, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  auto waiting = std::make_shared<Waiting>();
  waiting->window = window;
  waiting->dropped.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  auto toolProcess =
      std::make_unique<Win32ToolProcess>(std::move(requests.write), *process, waiting);
  Win32ToolProcess& woken = *toolProcess;
  auto run = std::make_unique<RunFollower>(std::move(toolProcess), std::move(events));
  woken.follow(*run);
  std::thread(FollowTool, waiting, std::move(reports.read), Handle(followed)).detach();
  return run;
}

}  // namespace platform
