#include <cstdio>
#include <string_view>

#include "datutil/stop_request.h"
#include "datutil/tool.h"
#include "platform/program_arguments.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  // The thread that turns signals into requests may call it until the process is gone, so it
  // is never destroyed.
  static auto& stop = *new datutil::StopRequest;
  platform::CatchStopSignals([](int exitStatus) { stop.request(exitStatus); });
  datutil::Console console;
  console.writeOutput = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  };
  console.writeError = platform::WriteStandardError;
  console.errorIsTerminal = platform::StandardErrorIsTerminal();
  return datutil::RunDatutil(platform::ProgramArguments(argc, argv), console, stop);
}
