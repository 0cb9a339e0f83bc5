#pragma once

#include <string>
#include <vector>

namespace platform {

struct ProcessStart {
  // The whole command line as built; Windows hands it to the program as it is, and the C
  // runtime there splits it into the arguments below.
  std::u16string commandLine;
  std::u16string program;
  std::vector<std::u16string> arguments;
  std::u16string workingDirectory;
};

// The folder that holds the running executable, without a trailing separator.
std::u16string ApplicationFolder();

// What joins a folder and a file name in a path.
char16_t PathSeparator();

}  // namespace platform
