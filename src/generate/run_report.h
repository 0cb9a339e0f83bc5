#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolrun/report.h"

namespace generate {

// What DatDesk's own dat tool has told of its run over the channel so far. Any other tool says
// nothing; a line that does not parse is passed over, and so are counts past any folder's
// reach. The count done never goes back and never passes the total, so a tool cannot make the
// window show what could not be. Whether the outcome is believed is for the exit status to say.
class RunReport {
 public:
  struct Written {
    long long games = 0;
    long long roms = 0;
    long long leftOut = 0;
    std::u16string datName;
  };
  enum class Outcome { kNone, kWritten, kNotWritten, kStopped };
  // Another run holds the dat: DatDesk's tool refuses to write it then.
  struct Refusal {
    std::string runId;  // the holder's
    std::u16string datName;
  };

  // One line the tool wrote over the channel, without its "\n".
  void take(std::string_view line);

  bool speaksChannel() const { return speaksChannel_; }
  // The run's id, as the tool named it in its first report; empty for any other tool.
  const std::string& runId() const { return runId_; }
  // The number of sources to scan, once counted.
  std::optional<long long> total() const { return total_; }
  long long done() const { return done_; }
  Outcome outcome() const { return outcome_; }
  const Written& written() const { return written_; }
  // The disks the dat lists, as the tool told just before it was written.
  long long disks() const { return disks_; }
  // Why nothing was written, or why the log was not.
  const std::u16string& notWrittenWhy() const { return notWrittenWhy_; }
  const std::u16string& logNotWrittenWhy() const { return logNotWrittenWhy_; }
  // When nothing was written because another run was writing the dat.
  std::optional<Refusal> refusal() const;

 private:
  void takeTotal(long long sources);
  void takeDone(long long sources);
  void takeWritten(const toolrun::Written& written);

  bool speaksChannel_ = false;
  std::string runId_;
  std::optional<long long> total_;
  long long done_ = 0;
  long long disks_ = 0;
  Outcome outcome_ = Outcome::kNone;
  Written written_;
  std::u16string notWrittenWhy_;
  std::u16string logNotWrittenWhy_;
  std::optional<Refusal> heldElsewhere_;
};

}  // namespace generate
