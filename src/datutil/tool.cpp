#include "datutil/tool.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>

#include "datutil/dat_text.h"
#include "datutil/listinfo_writer.h"
#include "datutil/options.h"
#include "datutil/output_clash.h"
#include "datutil/progress_line.h"
#include "datutil/scan.h"
#include "datutil/xml_writer.h"
#include "platform/file.h"
#include "platform/line_end.h"
#include "platform/program_arguments.h"

namespace datutil {
namespace {

std::string FindingLine(const Finding& finding) {
  return DatText(finding.path) + ": " + DatText(finding.message);
}

std::string Seconds(std::chrono::steady_clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(elapsed).count());
  return text;
}

bool AnySkipped(const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    if (finding.skipped) return true;
  }
  return false;
}

// One line a fact, so that a reader or a script finds each by its first word.
class Log {
 public:
  void line(const std::string& text) {
    text_ += text;
    text_ += platform::kLineEnd;
  }
  void write(const Console& console) const {
    const std::string error = platform::ReplaceFileContent(kLogFileName, text_);
    if (!error.empty()) {
      console.writeError(std::string("datutil: cannot write ") + kLogFileName + ": " + error +
                         "\n");
    }
  }

 private:
  std::string text_;
};

ScanResult Scan(const Options& options, const Console& console) {
  ScanOptions scanOptions;
  scanOptions.extraDigest = options.extraDigest;
  std::optional<ProgressLine> progressLine;
  if (console.errorIsTerminal) {
    progressLine.emplace(console.writeError);
    scanOptions.onProgress = [&](const ScanProgress& progress) { progressLine->show(progress); };
  }
  ScanResult result = ScanFolder(platform::PathFromUtf8(options.source), scanOptions);
  if (progressLine) progressLine->finish();
  return result;
}

std::string DatBytes(const Options& options, const std::vector<Game>& games) {
  return options.format == DatFormat::kLogiqxXml
             ? LogiqxXmlDat(options.header, games, platform::kLineEnd)
             : ListInfoDat(options.header, games, platform::kLineEnd);
}

// Returns why the dat could not be written, or empty text.
std::string WriteDat(const Options& options, const std::vector<Game>& games) {
  const std::optional<std::string> path = platform::NarrowPathFromUtf8(options.output);
  if (!path) return "this system cannot name a file so";
  platform::FileReplacement dat(*path);
  dat.write(DatBytes(options, games));
  return dat.commit();
}

// The log says why, and so does standard error.
int NothingWritten(const std::string& why, Log& log, const Console& console) {
  log.line(why);
  log.write(console);
  console.writeError("datutil: " + why + "\n");
  return kNothingWritten;
}

int ScanAndWrite(const Options& options, const Console& console) {
  Log log;
  const auto start = std::chrono::steady_clock::now();
  const ScanResult scan = Scan(options, console);
  // Neither the dat nor the log is written: either would destroy what the run reads or writes.
  if (const std::string clash = OutputClash(options.output, scan.filesRead); !clash.empty()) {
    console.writeError("datutil: " + DatText(clash) + "\n");
    return kNothingWritten;
  }
  log.line("source: " + DatText(options.source));
  if (!scan.error.empty()) return NothingWritten(DatText(scan.error), log, console);
  log.line("scanned: " + std::to_string(scan.games.size()) + " games, " +
           std::to_string(scan.romCount) + " ROMs, " + std::to_string(scan.romBytes) +
           " bytes in " + Seconds(std::chrono::steady_clock::now() - start));
  for (const Finding& finding : scan.findings) {
    log.line((finding.skipped ? "left out: " : "noted: ") + FindingLine(finding));
    if (finding.skipped) console.writeError("datutil: " + FindingLine(finding) + "\n");
  }
  if (const std::string error = WriteDat(options, scan.games); !error.empty()) {
    return NothingWritten("cannot write " + DatText(options.output) + ": " + error, log, console);
  }
  log.line("written: " + DatText(options.output));
  log.write(console);
  return AnySkipped(scan.findings) ? kDatWrittenWithProblems : kDatWritten;
}

}  // namespace

int RunDatutil(const std::vector<std::string>& arguments, const Console& console) {
  const ParsedArguments parsed = ParseArguments(arguments);
  switch (parsed.outcome) {
    case ParsedArguments::Outcome::kShowUsage:
      console.writeOutput(kUsage);
      return kDatWritten;
    case ParsedArguments::Outcome::kError:
      console.writeError("datutil: " + DatText(parsed.error) + " (datutil -? shows the usage)\n");
      return kNothingWritten;
    case ParsedArguments::Outcome::kRun:
      break;
  }
  // Out of memory, say: the old dat stays, and the status says that nothing was written.
  try {
    return ScanAndWrite(parsed.options, console);
  } catch (const std::exception& error) {
    console.writeError(std::string("datutil: ") + error.what() + "\n");
    return kNothingWritten;
  }
}

}  // namespace datutil
