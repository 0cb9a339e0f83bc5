#include "datutil/tool.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "datutil/dat_text.h"
#include "datutil/hash_cache.h"
#include "datutil/hash_cache_file.h"
#include "datutil/listinfo_writer.h"
#include "datutil/options.h"
#include "datutil/output_clash.h"
#include "datutil/progress_line.h"
#include "datutil/scan.h"
#include "datutil/scan_job.h"
#include "datutil/xml_writer.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/left_replacements.h"
#include "platform/line_end.h"
#include "platform/process_id.h"
#include "platform/program_arguments.h"
#include "platform/random_bytes.h"
#include "platform/volume_trust.h"
#include "toolrun/count.h"
#include "toolrun/exit_status.h"
#include "toolrun/report.h"
#include "toolrun/run_id.h"
#include "toolrun/tool_log.h"

namespace datutil {
namespace {

// The dat goes to its hidden file in pieces of this size, with a look for a stop between them.
constexpr std::size_t kWriteStep = std::size_t{1} << 20;

// DatDesk's progress bar needs no more than this; the last count always goes.
constexpr auto kDoneReportInterval = std::chrono::milliseconds(100);

// Counts go over the channel as the signed numbers both sides parse.
long long Count(std::uint64_t count) { return static_cast<long long>(count); }

std::string FindingLine(const Finding& finding) {
  return DatText(finding.path) + ": " + DatText(finding.message);
}

std::string Seconds(std::chrono::steady_clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(elapsed).count());
  return text;
}

// This run's id, made afresh: no other run, earlier or later, has it.
std::string NewRunId() {
  std::array<unsigned char, toolrun::kRunIdBytes> bytes{};
  platform::FillWithRandomBytes(bytes);
  return toolrun::RunIdOf(bytes);
}

// One line a fact, so that a reader or a script finds each by its first word. It names its
// dat and its run first, so that DatDesk can tell whether the log it would show is the one of
// the run it shows.
class Log {
 public:
  Log(const Options& options, const std::string& runId) {
    line(toolrun::LogDatLine(DatText(options.output)));
    line(toolrun::LogProcessLine(static_cast<long long>(platform::CurrentProcessId())));
    line(toolrun::LogRunLine(runId));
  }
  void line(const std::string& text) {
    text_ += text;
    text_ += platform::kLineEnd;
  }
  // Returns why the log could not be written, which standard error says too, or empty text.
  std::string write(const Console& console) const {
    // Written as the dat is, so that it is always one run's whole log; a link at its name is
    // replaced, never followed, so that no run writes its log over a file elsewhere.
    const std::string error =
        platform::ReplaceFileContent(toolrun::kLogFileName, text_, platform::LinkAtPath::kReplaced);
    if (error.empty()) return {};
    std::string why = std::string("cannot write ") + toolrun::kLogFileName + ": " + error;
    console.writeError("datutil: " + why + "\n");
    return why;
  }

 private:
  std::string text_;
};

void Report(const Console& console, const toolrun::Report& report) {
  if (console.report) console.report(report, false);
}

// The count of sources goes once; how many are done goes as they finish, a few times a second.
class ChannelProgress {
 public:
  explicit ChannelProgress(const Console& console) : console_(console) {}

  void show(const ScanProgress& progress) {
    if (!totalSent_) Report(console_, toolrun::Total{Count(progress.archivesTotal)});
    totalSent_ = true;
    if (progress.archivesDone == lastDone_) return;
    lastDone_ = progress.archivesDone;
    const auto now = std::chrono::steady_clock::now();
    const bool last = progress.archivesDone == progress.archivesTotal;
    if (!last && now - lastSent_ < kDoneReportInterval) return;
    lastSent_ = now;
    console_.report(toolrun::Done{Count(progress.archivesDone)}, !last);
  }

 private:
  const Console& console_;
  bool totalSent_ = false;
  std::size_t lastDone_ = 0;
  std::chrono::steady_clock::time_point lastSent_;
};

// Once a stop is requested, the progress line says no more: the word that the run stopped
// comes last. The scan then ends soon, and its result is of no use.
std::optional<ScanResult> ScanUnlessStopped(const Options& options, const Console& console,
                                            const StopRequest& stop, HashCache* cache) {
  ScanOptions scanOptions;
  scanOptions.extraDigest = options.extraDigest;
  scanOptions.cache = cache;
  scanOptions.stopRequested = [&stop] { return stop.requested(); };
  std::optional<ProgressLine> progressLine;
  if (console.errorIsTerminal) progressLine.emplace(console.writeError);
  std::optional<ChannelProgress> channelProgress;
  if (console.report) channelProgress.emplace(console);
  if (progressLine || channelProgress) {
    scanOptions.onProgress = [&](const ScanProgress& progress) {
      if (stop.requested()) return;
      if (progressLine) progressLine->show(progress);
      if (channelProgress) channelProgress->show(progress);
    };
  }
  ScanResult result = ScanFolder(platform::PathFromUtf8(options.source), scanOptions);
  if (progressLine) progressLine->finish();
  if (stop.requested()) return std::nullopt;
  return result;
}

std::string DatBytes(const Options& options, const std::vector<Game>& games) {
  return options.format == DatFormat::kLogiqxXml
             ? LogiqxXmlDat(options.header, games, platform::kLineEnd)
             : ListInfoDat(options.header, games, platform::kLineEnd);
}

struct DatWriting {
  bool stopped = false;  // before the dat took its place: the old one stays, no hidden file
  std::string error;     // why the dat could not be written
};

// A stop is looked for up to the last step, which puts the dat in place: after that, the run
// ends as it would have.
DatWriting WriteDat(const Options& options, const std::vector<Game>& games,
                    const StopRequest& stop) {
  const std::string bytes = DatBytes(options, games);
  platform::FileReplacement dat(options.output);
  for (std::size_t at = 0; at < bytes.size() && !stop.requested(); at += kWriteStep) {
    dat.write(std::string_view(bytes).substr(at, kWriteStep));
  }
  // Dropped without its commit, the replacement removes its hidden file.
  if (stop.requested()) return {true, {}};
  return {false, dat.commit()};
}

// Standard error says why, and so does the channel.
int NotWritten(const std::string& why, const Console& console) {
  console.writeError("datutil: " + why + "\n");
  Report(console, toolrun::NotWritten{why});
  return toolrun::kNothingWritten;
}

// The log says why too.
int NothingWritten(const std::string& why, Log& log, const Console& console) {
  log.line(why);
  log.write(console);
  return NotWritten(why, console);
}

// On a terminal, the progress line may still stand where this line starts.
int Stopped(Log& log, const Console& console, const StopRequest& stop) {
  log.line("stopped: nothing written");
  log.write(console);
  console.writeError(std::string(console.errorIsTerminal ? "\n" : "") +
                     "datutil: stopped: nothing written\n");
  Report(console, toolrun::Stopped{});
  return stop.exitStatus();
}

// The other run's log is left alone too: it belongs to that run's dat. The user is told the
// holder's process, and DatDesk its run too, by which it knows a run of its own.
int HeldElsewhere(const Options& options, const platform::FileLock& lock, const Console& console) {
  const std::optional<platform::LockHolder>& holder = lock.holder();
  if (holder && !holder->runId.empty()) {
    Report(console,
           toolrun::HeldElsewhere{holder->processId, holder->runId, DatText(options.output)});
  }
  const std::string named = holder ? " (process " + std::to_string(holder->processId) + ")" : "";
  return NotWritten(
      "another run" + named + " is writing " + DatText(options.output) + ": nothing written",
      console);
}

// Whatever stands at the lock's name is somebody's, and stays as it is; so do the dat and the
// log, since without the lock another run could be writing them.
int LockInTheWay(const platform::FileLock& lock, const Console& console) {
  return NotWritten("cannot take the lock " + DatText(lock.lockPath()) + ": it is " +
                        lock.inTheWay() + ", not a lock this tool made: nothing written",
                    console);
}

// Without the lock another run could be writing the dat and the log, so neither is touched.
int LockNotTaken(const platform::FileLock& lock, const Console& console) {
  return NotWritten("cannot take the lock " + DatText(lock.lockPath()) + ": " +
                        DatText(lock.failure()) + ": nothing written",
                    console);
}

// An empty dat would replace a good one with nothing, as when a drive is not mounted.
std::string WhyNoGames(const Options& options, const ScanResult& scan) {
  if (scan.leftOut > 0) return "every game in " + DatText(options.source) + " was left out";
  return "no games found in " + DatText(options.source);
}

// The cache can only cost time: one that cannot be read is as none, and one that cannot be
// written, even for want of memory, leaves the run as it would have gone, with a line in the
// log. One that is another user's, or that others may write, is neither read nor written.
class CacheUse {
 public:
  CacheUse(const Options& options, const StopRequest& stop)
      : stopRequested_([&stop] { return stop.requested(); }),
        cache_(HashCache::Clock::now(), RunRacyMargin(), stopRequested_),
        file_(options.useCache ? HashCacheFile(platform::PathFromUtf8(options.source)) : "") {
    try {
      if (!file_.empty()) notOwn_ = LoadHashCache(file_, cache_, stopRequested_);
    } catch (const std::exception&) {
      // What was taken before the failure is whole entries; the rest is read from the files.
    }
    if (!notOwn_.empty()) file_.clear();
  }
  HashCache* cache() { return file_.empty() ? nullptr : &cache_; }
  // Folder files and archives that were not read again.
  std::uint64_t filesFromCache() const { return cache_.hits(); }
  // The log's lines on the volumes whose files the cache did not serve, once each.
  std::vector<std::string> volumeNotes() const {
    std::vector<std::string> notes;
    for (const platform::Volume& volume : cache_.volumesNotServed()) {
      notes.push_back("noted: " + DatText(volume.name) + " is " + DatText(volume.fileSystem) +
                      ", whose file stamps the hash cache does not trust: its files were read "
                      "whole");
    }
    return notes;
  }
  // Returns the log's line on why the cache was not written, or empty text.
  std::string save(const Options& options) {
    if (!options.useCache) return {};
    if (!notOwn_.empty()) return "noted: " + DatText(notOwn_);
    if (file_.empty()) return "noted: no folder for the hash cache: every file was read";
    std::string error;
    try {
      error = SaveHashCache(file_, cache_, stopRequested_);
    } catch (const std::exception& exception) {
      error = exception.what();
    }
    if (error.empty()) return {};
    return "noted: cannot write the hash cache " + DatText(PathText(file_)) + ": " + error;
  }

 private:
  std::function<bool()> stopRequested_;
  HashCache cache_;
  std::filesystem::path file_;
  std::string notOwn_;  // why the cache is neither read nor written
};

int ScanAndWrite(const Options& options, const std::string& runId, const Console& console,
                 const StopRequest& stop) {
  // Held until the dat and the log are both written, so that they come from one run.
  const platform::FileLock lock(options.output, runId);
  if (lock.heldElsewhere()) return HeldElsewhere(options, lock, console);
  if (!lock.inTheWay().empty()) return LockInTheWay(lock, console);
  if (!lock.failure().empty()) return LockNotTaken(lock, console);
  // With the lock held no other run writes this dat: what a killed run left beside it, or
  // beside the log, is nobody's now.
  platform::RemoveReplacementsLeftBeside(platform::PathFromUtf8(options.output));
  platform::RemoveReplacementsLeftBeside(platform::PathFromUtf8(toolrun::kLogFileName));
  Log log(options, runId);
  const auto start = std::chrono::steady_clock::now();
  CacheUse cacheUse(options, stop);
  const std::optional<ScanResult> scanned =
      ScanUnlessStopped(options, console, stop, cacheUse.cache());
  log.line("source: " + DatText(options.source));
  if (!scanned) return Stopped(log, console, stop);
  const ScanResult& scan = *scanned;
  // Neither the dat nor the log is written: either would destroy what the run reads or writes.
  if (const std::string clash = OutputClash(options.output, scan.filesRead); !clash.empty()) {
    return NotWritten(DatText(clash), console);
  }
  if (!scan.error.empty()) return NothingWritten(DatText(scan.error), log, console);
  log.line("scanned: " + std::to_string(scan.games.size()) + " games, " +
           std::to_string(scan.romCount) + " ROMs, " + std::to_string(scan.diskCount) + " disks, " +
           std::to_string(scan.romBytes) + " bytes in " +
           Seconds(std::chrono::steady_clock::now() - start) + ", " +
           std::to_string(cacheUse.filesFromCache()) + " files from the cache");
  for (const Finding& finding : scan.findings) {
    log.line((finding.leftOut ? "left out: " : "noted: ") + FindingLine(finding));
    if (finding.leftOut) console.writeError("datutil: " + FindingLine(finding) + "\n");
  }
  for (const std::string& note : cacheUse.volumeNotes()) log.line(note);
  if (scan.games.empty()) {
    return NothingWritten(WhyNoGames(options, scan) + ": nothing written", log, console);
  }
  const DatWriting written = WriteDat(options, scan.games, stop);
  if (written.stopped) return Stopped(log, console, stop);
  if (!written.error.empty()) {
    return NothingWritten("cannot write " + DatText(options.output) + ": " + written.error, log,
                          console);
  }
  // Only a run that wrote its dat writes the cache, and a stop from now on, too late for the
  // dat, still keeps the cache from taking its place.
  if (const std::string cacheNote = cacheUse.save(options); !cacheNote.empty()) {
    log.line(cacheNote);
  }
  log.line("written: " + DatText(options.output));
  const std::string logError = log.write(console);
  Report(console, toolrun::Disks{Count(scan.diskCount)});
  Report(console, toolrun::Written{Count(scan.games.size()), Count(scan.romCount),
                                   Count(scan.leftOut), DatText(options.output)});
  if (!logError.empty()) Report(console, toolrun::LogNotWritten{logError});
  return scan.leftOut > 0 || !logError.empty() ? toolrun::kDatWrittenWithProblems
                                               : toolrun::kDatWritten;
}

}  // namespace

int RunDatutil(const std::vector<std::string>& arguments, const Console& console,
               const StopRequest& stop) {
  // Out of memory, say, or no random source: the old dat stays, and the status says that nothing
  // was written. The reason is one line, as standard error and the channel take it.
  try {
    const std::string runId = NewRunId();
    Report(console, toolrun::Hello{.runId = runId});
    const ParsedArguments parsed = ParseArguments(arguments);
    switch (parsed.outcome) {
      case ParsedArguments::Outcome::kShowUsage:
        console.writeOutput(kUsage);
        return toolrun::kDatWritten;
      case ParsedArguments::Outcome::kShowVersion:
        console.writeOutput("DatDesk " DATDESK_VERSION ": dat tool\n");
        return toolrun::kDatWritten;
      case ParsedArguments::Outcome::kError:
        return NotWritten(DatText(parsed.error) + " (datutil -? shows the usage)", console);
      case ParsedArguments::Outcome::kRun:
        break;
    }
    return ScanAndWrite(parsed.options, runId, console, stop);
  } catch (const std::exception& error) {
    return NotWritten(DatText(error.what()), console);
  }
}

}  // namespace datutil
