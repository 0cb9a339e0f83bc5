#include <cstdio>
#include <string_view>

#include "datutil/tool.h"
#include "platform/program_arguments.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  datutil::Console console;
  console.writeOutput = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  };
  console.writeError = platform::WriteStandardError;
  console.errorIsTerminal = platform::StandardErrorIsTerminal();
  return datutil::RunDatutil(platform::ProgramArguments(argc, argv), console);
}
