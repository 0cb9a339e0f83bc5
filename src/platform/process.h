#pragma once

#include <string>
#include <vector>

namespace platform {

// A program to start, in the working directory given. The call comes in the form each system
// takes: the line exactly as built, which Windows hands to the program, and the arguments the
// program's C runtime splits it into, the program first, which Linux passes. Both come from one
// toolrun::CommandLine.
struct ProcessStart {
  std::u16string commandLine;
  std::vector<std::u16string> arguments;
  std::u16string workingDirectory;
};

// The folder that holds the running executable, without a trailing separator.
std::u16string ApplicationFolder();

// What joins a folder and a file name in a path.
char16_t PathSeparator();

}  // namespace platform
