/*
 * Turns reports into channel lines and back. Encode writes each kind's word and then its fields,
 * each after one blank. It keeps the line only if it is short enough, holds no line break and
 * decodes again. Decode splits off the first word and picks the kind whose word matches. That
 * kind's ParseFields then reads the rest through a Fields cursor, which must account for the whole
 * line.
 */
#include "toolrun/report.h"

#include <utility>

#include "toolrun/count.h"
#include "toolrun/run_id.h"

namespace toolrun {
namespace {

// Takes a line's fields apart from the left, each after the one blank that leads it: counts
// one word at a time, then the rest of the line.
class Fields {
 public:
  explicit Fields(std::string_view text) : text_(text) {}

  // Reads one blank, then the word up to the next blank, and consumes the word only when
  // ParseCount accepts it. A failure may leave the cursor past the blank, but each ParseFields
  // works on its own copy and gives up.
  bool count(long long& number) {
    if (!takeBlank()) return false;
    const std::string_view word = text_.substr(0, text_.find(' '));
    const std::optional<long long> parsed = ParseCount(word);
    if (!parsed) return false;
    number = *parsed;
    text_.remove_prefix(word.size());
    return true;
  }
  bool runId(std::string& id) {
    if (!takeBlank()) return false;
    const std::string_view word = text_.substr(0, text_.find(' '));
    if (!IsRunId(word)) return false;
    id = word;
    text_.remove_prefix(word.size());
    return true;
  }
  // Takes everything after one blank, blanks and all, so the last field may hold spaces. A lone
  // blank gives an empty text, which Written and HeldElsewhere then refuse.
  bool rest(std::string& text) {
    if (!takeBlank()) return false;
    text = std::exchange(text_, {});
    return true;
  }
  bool atEnd() const { return text_.empty(); }

 private:
  bool takeBlank() {
    if (!text_.starts_with(' ')) return false;
    text_.remove_prefix(1);
    return true;
  }

  std::string_view text_;
};

void AppendCount(long long count, std::string& line) { line += ' ' + std::to_string(count); }
void AppendText(const std::string& text, std::string& line) { line += ' ' + text; }

void AppendFields(const Hello& hello, std::string& line) {
  AppendCount(hello.version, line);
  AppendText(hello.runId, line);
}
void AppendFields(const Total& total, std::string& line) { AppendCount(total.sources, line); }
void AppendFields(const Done& done, std::string& line) { AppendCount(done.sources, line); }
void AppendFields(const Disks& disks, std::string& line) { AppendCount(disks.count, line); }
void AppendFields(const Written& written, std::string& line) {
  AppendCount(written.games, line);
  AppendCount(written.roms, line);
  AppendCount(written.leftOut, line);
  AppendText(written.datName, line);
}
void AppendFields(const NotWritten& notWritten, std::string& line) {
  AppendText(notWritten.why, line);
}
void AppendFields(const HeldElsewhere& heldElsewhere, std::string& line) {
  AppendCount(heldElsewhere.processId, line);
  AppendText(heldElsewhere.runId, line);
  AppendText(heldElsewhere.datName, line);
}
void AppendFields(const Stopped&, std::string&) {}
void AppendFields(const LogNotWritten& logNotWritten, std::string& line) {
  AppendText(logNotWritten.why, line);
}

bool ParseFields(Fields fields, Hello& hello) {
  return fields.count(hello.version) && fields.runId(hello.runId) && fields.atEnd();
}
bool ParseFields(Fields fields, Total& total) {
  return fields.count(total.sources) && fields.atEnd();
}
bool ParseFields(Fields fields, Done& done) { return fields.count(done.sources) && fields.atEnd(); }
bool ParseFields(Fields fields, Disks& disks) {
  return fields.count(disks.count) && fields.atEnd();
}
bool ParseFields(Fields fields, Written& written) {
  if (!fields.count(written.games) || !fields.count(written.roms) ||
      !fields.count(written.leftOut)) {
    return false;
  }
  return fields.rest(written.datName) && !written.datName.empty();
}
bool ParseFields(Fields fields, NotWritten& notWritten) { return fields.rest(notWritten.why); }
bool ParseFields(Fields fields, HeldElsewhere& heldElsewhere) {
  return fields.count(heldElsewhere.processId) && fields.runId(heldElsewhere.runId) &&
         fields.rest(heldElsewhere.datName) && !heldElsewhere.datName.empty();
}
// Stopped takes no fields, so "stopped " with a trailing blank is refused.
bool ParseFields(Fields fields, Stopped&) { return fields.atEnd(); }
bool ParseFields(Fields fields, LogNotWritten& logNotWritten) {
  return fields.rest(logNotWritten.why);
}

template <typename Kind>
std::optional<Report> DecodeAs(std::string_view fields) {
  Kind kind;
  if (!ParseFields(Fields(fields), kind)) return std::nullopt;
  return kind;
}

// Tries each kind of report in turn for the line's word.
template <typename... Kinds>
std::optional<Report> DecodeWord(std::string_view word, std::string_view fields,
                                 const std::variant<Kinds...>*) {
  // The fold runs over the variant's kinds in order. The first kind whose word matches is decoded
  // and ends the chain, so a line decodes as at most one kind, and no match leaves nullopt.
  std::optional<Report> decoded;
  ((word == Kinds::kWord ? (decoded = DecodeAs<Kinds>(fields), true) : false) || ...);
  return decoded;
}

}  // namespace

// A line is checked against the decoder rather than field by field, so that no kind can send
// what the other side would read otherwise.
std::optional<std::string> Encode(const Report& report) {
  std::string line = std::visit(
      [](const auto& kind) {
        std::string fields(kind.kWord);
        AppendFields(kind, fields);
        return fields;
      },
      report);
  // Decoding the line again catches what only the decoder checks, such as an empty dat name or a
  // run id that IsRunId refuses.
  if (line.size() > kLongestLine || line.find_first_of("\r\n") != std::string::npos ||
      !Decode(line)) {
    return std::nullopt;
  }
  return line;
}

std::optional<Report> Decode(std::string_view line) {
  // For example, "total 300" gives the word "total" and the fields " 300", whose leading blank
  // Fields expects. A line led by a blank has an empty word and matches no kind.
  const std::string_view word = line.substr(0, line.find(' '));
  return DecodeWord(word, line.substr(word.size()), static_cast<const Report*>(nullptr));
}

}  // namespace toolrun
