/*
 * Bytes build up in line_ until a "\n" hands the line out through take, which also clears cut_;
 * once a line is cut, keep adds nothing more until then.
 */
#include "platform/report_lines.h"

#include <utility>

#include "toolrun/report.h"

namespace platform {
namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::vector<std::string> ReportLines::add(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
    keep(bytes.substr(0, end));
    lines.push_back(take());
    bytes.remove_prefix(end + 1);
  }
  keep(bytes);
  return lines;
}

std::optional<std::string> ReportLines::finish() {
  if (line_.empty() && !cut_) return std::nullopt;
  return take();
}

void ReportLines::keep(std::string_view bytes) {
  if (cut_) return;
  // Keeps at most one byte past the limit, enough to see that the line is too long.
  line_.append(bytes.substr(0, toolrun::kLongestLine + 1 - line_.size()));
  if (line_.size() <= toolrun::kLongestLine) return;
  std::size_t length = toolrun::kLongestLine;
  while (length > 0 && IsContinuationByte(line_[length])) --length;
  line_.resize(length);
  cut_ = true;
}

std::string ReportLines::take() {
  cut_ = false;
  return std::exchange(line_, {});
}

}  // namespace platform
