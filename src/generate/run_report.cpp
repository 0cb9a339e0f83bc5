#include "generate/run_report.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace generate {
namespace {

// Splits off the first word: the rest follows one blank.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

// A count as the tool writes it: decimal digits only.
std::optional<long long> Count(std::string_view digits) {
  long long count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error != std::errc() || end != digits.data() + digits.size() || count < 0) {
    return std::nullopt;
  }
  return count;
}

std::optional<std::u16string> TextFromUtf8(std::string_view utf8) {
  try {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).u16string();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<RunReport::Written> ParseWritten(std::string_view fields) {
  RunReport::Written written;
  long long* counts[] = {&written.games, &written.roms, &written.leftOut};
  for (long long* count : counts) {
    const auto [word, rest] = FirstWord(fields);
    const std::optional<long long> parsed = Count(word);
    if (!parsed) return std::nullopt;
    *count = *parsed;
    fields = rest;
  }
  const std::optional<std::u16string> name = TextFromUtf8(fields);
  if (!name || name->empty()) return std::nullopt;
  written.datName = *name;
  return written;
}

}  // namespace

void RunReport::take(std::string_view line) {
  const auto [word, rest] = FirstWord(line);
  if (word == "datutil") {
    speaksChannel_ = speaksChannel_ || rest == "1";
    return;
  }
  // Only a tool that said who it is is listened to.
  if (!speaksChannel_ || (outcome_ != Outcome::kNone && word != "log-not-written")) return;
  if (word == "total") {
    if (const std::optional<long long> total = Count(rest)) total_ = total;
  } else if (word == "done") {
    if (const std::optional<long long> done = Count(rest)) done_ = *done;
  } else if (word == "written") {
    if (const std::optional<Written> written = ParseWritten(rest)) {
      written_ = *written;
      outcome_ = Outcome::kWritten;
    }
  } else if (word == "not-written") {
    if (const std::optional<std::u16string> why = TextFromUtf8(rest)) {
      notWrittenWhy_ = *why;
      outcome_ = Outcome::kNotWritten;
    }
  } else if (word == "stopped" && rest.empty()) {
    outcome_ = Outcome::kStopped;
  } else if (word == "log-not-written" && outcome_ == Outcome::kWritten) {
    if (const std::optional<std::u16string> why = TextFromUtf8(rest)) logNotWrittenWhy_ = *why;
  }
}

}  // namespace generate
