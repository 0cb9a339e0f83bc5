#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace toolrun {

// Splits a command line into arguments the way the Microsoft C runtime builds argv, so the
// tool gets the same arguments here as it would on Windows. An empty line holds no arguments.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

}  // namespace toolrun
