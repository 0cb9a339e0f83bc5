// Stands in for DatDesk's own tool in the tests of a tool run: does what its arguments say, in
// order, over the channel named in its environment, and remembers whether a report failed to
// go through, as it does once DatDesk has closed the channel.
//   report TEXT      writes TEXT and "\n"
//   unended TEXT     writes TEXT alone
//   long N           writes a line of N letters
//   sleep MS         waits
//   echo             reads one request line and reports "request LINE", or "request-end"
//   environment      reports each variable of its environment as "env NAME=VALUE"
//   command-line     reports the command line it was given as "command-line LINE" (Windows)
//   mark PATH        writes "broken" or "open" to the file, as reports went through or not
//   kill             ends by SIGKILL (Linux)
//   exit N           ends with status N
// The status is 0 when the arguments run out, 2 without a channel.

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool reportFailed = false;

#ifdef _WIN32
using Channel = HANDLE;

Channel ChannelOf(const std::string& number) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(number)));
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
#else
using Channel = int;

Channel ChannelOf(const std::string& number) { return std::stoi(number); }

bool Write(Channel channel, const std::string& bytes) {
  return write(channel, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool ReadByte(Channel channel, char& byte) { return read(channel, &byte, 1) == 1; }

std::vector<std::string> Environment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  return variables;
}

std::string CommandLine() { return {}; }

void Kill() { raise(SIGKILL); }
#endif

struct Ends {
  Channel report{};
  Channel request{};
};

Ends EndsOf(const std::string& value) {
  const size_t comma = value.find(',');
  return {ChannelOf(value.substr(0, comma)), ChannelOf(value.substr(comma + 1))};
}

void Report(const Ends& ends, const std::string& bytes) {
  if (!Write(ends.report, bytes)) reportFailed = true;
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
  const char* channel = std::getenv("DATDESK_CHANNEL");
  if (!channel) return 2;
  const Ends ends = EndsOf(channel);
  for (int index = 1; index < argc; ++index) {
    const std::string command = argv[index];
    const std::string value = index + 1 < argc ? argv[index + 1] : "";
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
    } else if (command == "exit") {
      return std::stoi(value);
    }
    ++index;
  }
  return 0;
}
