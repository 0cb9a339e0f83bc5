#include "generate/run_report.h"

#include <algorithm>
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

// More sources, games or ROMs than any folder holds: a file system counts its files in 32 bits,
// and no game holds 256 ROMs a file on average.
constexpr long long kMostCount = 1LL << 40;

// A count as the tool writes it: decimal digits only, within what a folder can hold.
std::optional<long long> Count(std::string_view digits) {
  long long count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error != std::errc() || end != digits.data() + digits.size() || count < 0 ||
      count > kMostCount) {
    return std::nullopt;
  }
  return count;
}

// The tool's refusal: "another run (process PID) is writing NAME: nothing written".
std::optional<RunReport::Refusal> ParseRefusal(std::u16string_view why) {
  constexpr std::u16string_view kBefore = u"another run (process ";
  constexpr std::u16string_view kBetween = u") is writing ";
  constexpr std::u16string_view kAfter = u": nothing written";
  if (!why.starts_with(kBefore) || !why.ends_with(kAfter)) return std::nullopt;
  why.remove_prefix(kBefore.size());
  why.remove_suffix(kAfter.size());
  const size_t between = why.find(kBetween);
  if (between == std::u16string_view::npos || between == 0) return std::nullopt;
  RunReport::Refusal refusal;
  for (char16_t digit : why.substr(0, between)) {
    if (digit < u'0' || digit > u'9' || refusal.processId > kMostCount) return std::nullopt;
    refusal.processId = refusal.processId * 10 + (digit - u'0');
  }
  refusal.datName = why.substr(between + kBetween.size());
  if (refusal.datName.empty()) return std::nullopt;
  return refusal;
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
    const std::optional<long long> total = Count(rest);
    if (total && !total_) {
      total_ = total;
      done_ = std::min(done_, *total);
    }
  } else if (word == "done") {
    if (const std::optional<long long> done = Count(rest)) {
      done_ = std::max(done_, std::min(*done, total_.value_or(*done)));
    }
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

std::optional<RunReport::Refusal> RunReport::refusal() const {
  if (outcome_ != Outcome::kNotWritten) return std::nullopt;
  return ParseRefusal(notWrittenWhy_);
}

}  // namespace generate
