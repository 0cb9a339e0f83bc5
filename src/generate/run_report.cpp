#include "generate/run_report.h"

#include <algorithm>
#include <filesystem>
#include <variant>

#include "toolrun/report.h"

namespace generate {
namespace {

// More sources, games or ROMs than any folder holds: a file system counts its files in 32 bits,
// and no game holds 256 ROMs a file on average.
constexpr long long kMostCount = 1LL << 40;

bool Believable(long long count) { return count <= kMostCount; }

std::optional<std::u16string> TextFromUtf8(std::string_view utf8) {
  try {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).u16string();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

void RunReport::take(std::string_view line) {
  const std::optional<toolrun::Report> report = toolrun::Decode(line);
  if (!report) return;
  // Only a tool that said who it is is listened to, and once it has told how the run ended,
  // only whether its log was written.
  const bool hello = std::holds_alternative<toolrun::Hello>(*report);
  if (!hello && !speaksChannel_) return;
  if (outcome_ != Outcome::kNone && !std::holds_alternative<toolrun::LogNotWritten>(*report)) {
    return;
  }
  std::visit(Overloaded{
                 [this](const toolrun::Hello& said) {
                   if (speaksChannel_ || said.version != toolrun::kChannelVersion) return;
                   speaksChannel_ = true;
                   runId_ = said.runId;
                 },
                 [this](const toolrun::Total& total) { takeTotal(total.sources); },
                 [this](const toolrun::Done& done) { takeDone(done.sources); },
                 [this](const toolrun::Disks& disks) {
                   if (Believable(disks.count)) disks_ = disks.count;
                 },
                 [this](const toolrun::Written& written) { takeWritten(written); },
                 [this](const toolrun::NotWritten& notWritten) {
                   if (const std::optional<std::u16string> why = TextFromUtf8(notWritten.why)) {
                     notWrittenWhy_ = *why;
                     outcome_ = Outcome::kNotWritten;
                   }
                 },
                 [this](const toolrun::HeldElsewhere& held) {
                   if (const std::optional<std::u16string> datName = TextFromUtf8(held.datName)) {
                     heldElsewhere_ = Refusal{held.runId, *datName};
                   }
                 },
                 [this](const toolrun::Stopped&) { outcome_ = Outcome::kStopped; },
                 [this](const toolrun::LogNotWritten& logNotWritten) {
                   const std::optional<std::u16string> why = TextFromUtf8(logNotWritten.why);
                   if (why && outcome_ == Outcome::kWritten) logNotWrittenWhy_ = *why;
                 },
             },
             *report);
}

// The first total stands, and the count done never passes it.
void RunReport::takeTotal(long long sources) {
  if (!Believable(sources) || total_) return;
  total_ = sources;
  done_ = std::min(done_, sources);
}

// The count done never goes back.
void RunReport::takeDone(long long sources) {
  if (!Believable(sources)) return;
  done_ = std::max(done_, std::min(sources, total_.value_or(sources)));
}

void RunReport::takeWritten(const toolrun::Written& written) {
  const std::optional<std::u16string> datName = TextFromUtf8(written.datName);
  if (!datName || !Believable(written.games) || !Believable(written.roms) ||
      !Believable(written.leftOut)) {
    return;
  }
  written_ = {written.games, written.roms, written.leftOut, *datName};
  outcome_ = Outcome::kWritten;
}

std::optional<RunReport::Refusal> RunReport::refusal() const {
  if (outcome_ != Outcome::kNotWritten) return std::nullopt;
  return heldElsewhere_;
}

}  // namespace generate
