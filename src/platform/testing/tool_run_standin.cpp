// Stands in for DatDesk's own tool in the tests of a tool run: does what its arguments say, in
// order, over the channel named in its environment, and remembers whether a report failed to
// go through, as it does once DatDesk has closed the channel.
//   report TEXT      writes TEXT and "\n"
//   unended TEXT     writes TEXT alone
//   long N           writes a line of N letters
//   sleep MS         waits
//   echo             reads one request line and reports "request LINE", or "request-end"
//   await            reads one request line, or the end of the requests, and reports nothing:
//                    the test, or the window dropping the run, lets it go on
//   environment      reports each variable of its environment as "env NAME=VALUE"
//   command-line     reports the command line it was given as "command-line LINE" (Windows)
//   mark PATH        writes "broken" or "open" to the file, as reports went through or not
//   kill             ends by SIGKILL (Linux)
//   ignore-stop      from then on ignores SIGTERM (Linux; Windows has nothing to ignore)
//   flood            writes "done N" lines, N counting up, as fast as it can, for ever; each
//                    time the channel was full, so that a write had to wait, it counts it, and
//                    the next piece it writes begins with "blocked COUNT"
//   spawn            starts a copy of itself that holds the channel, as "hold"
//   hold             waits until a file "release" turns up in the working directory, or a
//                    minute has passed, then writes the file "released"
//   exit N           ends with status N
// The status is 0 when the arguments run out, 2 without a channel. Started with the generation
// window's command line (its first argument is -A), it takes its commands from the file
// "standin-script.txt" in its working directory instead: one a line, each a command and the
// rest of the line its value.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "toolrun/channel_name.h"
#include "toolrun/report.h"

namespace {

bool reportFailed = false;

#ifdef _WIN32
using Channel = HANDLE;

Channel ChannelOf(long long number) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
}

bool Write(Channel channel, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(channel, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool ReadByte(Channel channel, char& byte) {
  DWORD read = 0;
  return ReadFile(channel, &byte, 1, &read, nullptr) && read == 1;
}

void MakeWritesNotWait(Channel channel) {
  DWORD mode = PIPE_NOWAIT;
  SetNamedPipeHandleState(channel, &mode, nullptr, nullptr);
}

// Writes what fits now; returns the count, or -1 when the channel is broken.
long long WriteWhatFits(Channel channel, const std::string& bytes) {
  DWORD written = 0;
  if (!WriteFile(channel, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return -1;
  }
  return written;
}

// Windows tells no end of a pipe's being full: its writer looks again a moment later.
void WaitForRoom(Channel) { Sleep(1); }

std::string Utf8(const wchar_t* text, int length) {
  std::string bytes(static_cast<size_t>(length) * 3, '\0');
  bytes.resize(static_cast<size_t>(WideCharToMultiByte(
      CP_UTF8, 0, text, length, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr)));
  return bytes;
}

std::vector<std::string> Environment() {
  std::vector<std::string> variables;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
    variables.push_back(Utf8(entry, static_cast<int>(wcslen(entry))));
  }
  FreeEnvironmentStringsW(block);
  return variables;
}

std::string CommandLine() {
  const wchar_t* line = GetCommandLineW();
  return Utf8(line, static_cast<int>(wcslen(line)));
}

void Kill() {}

void IgnoreStop() {}

// Inherits the channel's ends, as every inheritable handle of this process.
void Spawn() {
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(program) + L"\" hold";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}
#else
using Channel = int;

Channel ChannelOf(long long number) { return static_cast<int>(number); }

bool Write(Channel channel, const std::string& bytes) {
  return write(channel, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool ReadByte(Channel channel, char& byte) { return read(channel, &byte, 1) == 1; }

void MakeWritesNotWait(Channel channel) {
  fcntl(channel, F_SETFL, fcntl(channel, F_GETFL) | O_NONBLOCK);
}

long long WriteWhatFits(Channel channel, const std::string& bytes) {
  const ssize_t written = write(channel, bytes.data(), bytes.size());
  if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return written;
}

void WaitForRoom(Channel channel) {
  pollfd writable{.fd = channel, .events = POLLOUT};
  poll(&writable, 1, -1);
}

std::vector<std::string> Environment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  return variables;
}

std::string CommandLine() { return {}; }

void Kill() { raise(SIGKILL); }

void IgnoreStop() { signal(SIGTERM, SIG_IGN); }

// The channel's ends pass to it as they came to this process.
void Spawn() {
  char hold[] = "hold";
  char* arguments[] = {hold, hold, nullptr};
  pid_t child = 0;
  posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environ);
}
#endif

struct Ends {
  Channel report{};
  Channel request{};
};

void Report(const Ends& ends, const std::string& bytes) {
  if (!Write(ends.report, bytes)) reportFailed = true;
}

// Writes the pieces without waiting, so that it knows when the channel was full: then it waits
// for room, and says so in the next piece.
void Flood(const Ends& ends) {
  MakeWritesNotWait(ends.report);
  long long blocked = 0;
  std::string lines;
  for (long long done = 1;; ++done) {
    lines += *toolrun::Encode(toolrun::Done{done}) + "\n";
    if (lines.size() < 4000) continue;
    for (std::string_view rest = lines; !rest.empty();) {
      const long long written = WriteWhatFits(ends.report, std::string(rest));
      if (written < 0) return;
      rest.remove_prefix(static_cast<std::size_t>(written));
      if (written > 0 || rest.empty()) continue;
      ++blocked;
      WaitForRoom(ends.report);
    }
    lines = "blocked " + std::to_string(blocked) + "\n";
  }
}

void Hold() {
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
       !std::filesystem::exists("release") && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ofstream("released").close();
}

// The commands of the script, as they would stand on the command line.
std::vector<std::string> ScriptCommands() {
  std::vector<std::string> commands;
  std::ifstream script("standin-script.txt");
  for (std::string line; std::getline(script, line);) {
    const size_t blank = line.find(' ');
    commands.push_back(line.substr(0, blank));
    if (blank != std::string::npos) commands.push_back(line.substr(blank + 1));
  }
  return commands;
}

std::string ReadRequest(const Ends& ends) {
  std::string line;
  char byte = '\0';
  while (ReadByte(ends.request, byte)) {
    if (byte == '\n') return "request " + line;
    line += byte;
  }
  return "request-end";
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // A report after DatDesk closed the channel fails, and the tool goes on.
  signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::string> commands(argv + 1, argv + argc);
  if (!commands.empty() && commands.front() == "-A") commands = ScriptCommands();
  if (!commands.empty() && commands.front() == "hold") {
    Hold();
    return 0;
  }
  const char* channel = std::getenv(toolrun::kChannelVariable);
  if (!channel) return 2;
  const std::optional<toolrun::ChannelEnds> named = toolrun::ParseChannelName(channel);
  if (!named) return 2;
  const Ends ends{ChannelOf(named->report), ChannelOf(named->request)};
  const size_t count = commands.size();
  for (size_t index = 0; index < count; ++index) {
    const std::string& command = commands[index];
    const std::string value = index + 1 < count ? commands[index + 1] : "";
    if (command == "report") {
      Report(ends, value + "\n");
    } else if (command == "unended") {
      Report(ends, value);
    } else if (command == "long") {
      Report(ends, std::string(std::stoul(value), 'x') + "\n");
    } else if (command == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
    } else if (command == "echo") {
      Report(ends, ReadRequest(ends) + "\n");
      continue;
    } else if (command == "await") {
      ReadRequest(ends);
      continue;
    } else if (command == "environment") {
      for (const std::string& variable : Environment()) Report(ends, "env " + variable + "\n");
      continue;
    } else if (command == "command-line") {
      Report(ends, "command-line " + CommandLine() + "\n");
      continue;
    } else if (command == "mark") {
      std::ofstream(value) << (reportFailed ? "broken" : "open");
    } else if (command == "kill") {
      Kill();
      continue;
    } else if (command == "ignore-stop") {
      IgnoreStop();
      continue;
    } else if (command == "flood") {
      Flood(ends);
      continue;
    } else if (command == "spawn") {
      Spawn();
      continue;
    } else if (command == "exit") {
      return std::stoi(value);
    }
    ++index;
  }
  return 0;
}
