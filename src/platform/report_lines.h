#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Cuts what a tool writes over its channel into lines, as the bytes come in pieces. A line
// longer than the channel's longest (toolrun::kLongestLine), which DatDesk's own tool never
// sends, is cut there, at the start of a UTF-8 character, and the rest up to its "\n" is
// dropped, so a tool that never ends its line cannot fill the memory.
class ReportLines {
 public:
  // The lines that these bytes end, without their "\n".
  std::vector<std::string> add(std::string_view bytes);
  // What came after the last "\n", when there is any.
  std::optional<std::string> finish();

 private:
  void keep(std::string_view bytes);
  std::string take();

  std::string line_;
  bool cut_ = false;
};

}  // namespace platform
