#pragma once

#include <string>
#include <string_view>

namespace toolrun {

// The tool's file name, in the application folder.
inline constexpr char16_t kToolFileName[] = u"datutil.exe";

// The one call made to the tool at toolPath. Each value reaches the tool as exactly one argument
// under the Microsoft C runtime's parsing rules (SplitCommandLine), as it splits the line on
// Windows and DatDesk does on Linux.
std::u16string BuildToolCommandLine(const std::u16string& toolPath, const std::u16string& author,
                                    const std::u16string& emulatorName,
                                    const std::u16string& description,
                                    const std::u16string& sourceFolder);

// The dat the call asks the tool to write, in its working directory.
std::u16string DatFileName(const std::u16string& emulatorName);

// Whether the name makes a dat in the working directory, visible there: not empty, and without
// a folder separator of either system, a line break or another control character.
bool CanNameDat(std::u16string_view emulatorName);

}  // namespace toolrun
