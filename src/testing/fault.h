#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Caps the size of files this process writes while it lives, so a write fails part-way
// as on a full disk. The application already ignores the signal that would end it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes);
  ~FileSizeLimit();  // restores the previous limit
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long previousLimit_ = 0;
};

// An action for RunKilledAfter, made ready in the process that runs it. Windows starts that
// process afresh from the test program, with none of the test's memory, so there the action
// is found by its name: define each one once, at namespace scope.
class ChildAction {
 public:
  using Run = std::function<void()>;
  ChildAction(std::string name, std::function<Run()> prepare);
  ChildAction(const ChildAction&) = delete;
  ChildAction& operator=(const ChildAction&) = delete;

  const std::string& name() const { return name_; }
  Run prepare() const { return prepare_(); }
  static const ChildAction* Find(std::string_view name);

 private:
  std::string name_;
  std::function<Run()> prepare_;
};

// Runs the action in a child process and, unless it has ended by then, ends it once the delay
// has passed since the action started, as a crash or a kill from outside would (SIGKILL,
// TerminateProcess). Returns whether the child was killed before the action was done.
bool RunKilledAfter(const ChildAction& action, std::chrono::microseconds delay);

// Called first by the test main: in a child that RunKilledAfter started afresh, runs its action
// and ends the process. Returns at once in any other process.
void RunChildActionIfAsked(int argc, char** argv);

// Keeps this process from reading the file while the object lives: on Linux by taking its
// permissions away, which the superuser passes; on Windows, whose read-only flag only marks a
// file, by holding it open without sharing, as a program that locks what it works on does.
class UnreadableFile {
 public:
  explicit UnreadableFile(const std::string& path);
  ~UnreadableFile();
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;

 private:
  std::string path_;
  void* handle_ = nullptr;
};

// Whether a test can make a symbolic link that loops: not on Windows (see win32/fault.cpp).
bool CanMakeLinkLoops();

// Whether this process passes over file permissions, as the superuser does, so that tests of
// them cannot fail for it. A superuser's process that has given up that power is stopped by
// them like any other.
bool IsSuperuser();

}  // namespace platform
