#include "platform/program_arguments.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

// Taken byte for byte: a file name that is not UTF-8 still names its file.
std::filesystem::path PathFromUtf8(const std::string& utf8) { return utf8; }

}  // namespace platform
