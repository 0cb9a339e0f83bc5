#include "generate/tool_log.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "toolrun/tool_log.h"

namespace generate {
namespace {

namespace fs = std::filesystem;

// Enough for the naming lines: a dat's name is at most 255 characters, each at most three
// bytes as the log writes it.
constexpr std::streamsize kNamingBytes = 1024;

std::u16string WhatItIs(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return u"a folder";
    case fs::file_type::fifo:
      return u"a FIFO";
    case fs::file_type::socket:
      return u"a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return u"a device";
    default:
      return u"not a regular file";
  }
}

// The next line, without its end: LF on Linux, CR LF on Windows.
std::string_view TakeLine(std::string_view& text) {
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool NamesOwner(const fs::path& path, const LogOwner& owner) {
  std::ifstream log(path, std::ios::binary);
  std::string start(kNamingBytes, '\0');
  log.read(start.data(), kNamingBytes);
  start.resize(static_cast<size_t>(log.gcount()));
  std::string_view lines = start;
  const std::u8string name = fs::path(owner.datName).u8string();
  const std::string_view datLine = TakeLine(lines);
  TakeLine(lines);  // the process, whose id may have been another run's
  const std::string_view runLine = TakeLine(lines);
  return datLine == toolrun::LogDatLine(std::string(name.begin(), name.end())) &&
         runLine == toolrun::LogRunLine(owner.runId);
}

}  // namespace

LogCheck CheckLog(const std::u16string& path, const std::optional<LogOwner>& owner) {
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(path), error);
  if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::none) {
    return {LogCheck::Kind::kMissing};
  }
  if (status.type() != fs::file_type::regular) {
    return {LogCheck::Kind::kNotRegular, WhatItIs(status.type())};
  }
  if (!owner) return {LogCheck::Kind::kRegular};
  return {NamesOwner(fs::path(path), *owner) ? LogCheck::Kind::kOfTheRun
                                             : LogCheck::Kind::kOfAnotherRun};
}

}  // namespace generate
