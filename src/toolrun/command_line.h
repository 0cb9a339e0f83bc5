#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolrun {

// The tool's file name, in the application folder.
inline constexpr char16_t kToolFileName[] = u"datutil.exe";

// A call to a program in both forms a system takes it: the whole line, which Windows hands to
// the program as it is, and the arguments the program's C runtime splits it into, its path
// first, which Linux passes one by one. The arguments come from the line, so the two always
// agree.
class CommandLine {
 public:
  explicit CommandLine(std::u16string line) : line_(std::move(line)) {}

  // The one call made to the tool at toolPath. Each value reaches the tool as exactly one
  // argument, on either system.
  static CommandLine ForTool(const std::u16string& toolPath, const std::u16string& author,
                             const std::u16string& emulatorName, const std::u16string& description,
                             const std::u16string& sourceFolder);

  const std::u16string& line() const { return line_; }
  // Under the Microsoft C runtime's rules (SplitCommandLine); none for an empty line.
  std::vector<std::u16string> arguments() const;

 private:
  std::u16string line_;
};

// The dat the call asks the tool to write, in its working directory.
std::u16string DatFileName(const std::u16string& emulatorName);

// Whether the name makes a dat in the working directory, visible there and under that name: not
// empty, without a folder separator of either system, a line break or another control
// character, and a file name under the system's rules.
bool CanNameDat(std::u16string_view emulatorName);

}  // namespace toolrun
