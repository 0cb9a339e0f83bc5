#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "datutil/stop_request.h"
#include "datutil/tool.h"
#include "platform/program_arguments.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  // It must outlive the threads that a stop leaves running, so it is never destroyed.
  static auto& stop = *new datutil::StopRequest;
  platform::CatchStopSignals([](int exitStatus) { stop.request(exitStatus); });
  datutil::Console console;
  console.writeOutput = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  };
  console.writeError = platform::WriteStandardError;
  console.errorIsTerminal = platform::StandardErrorIsTerminal();
  const int status = datutil::RunDatutil(platform::ProgramArguments(argc, argv), console, stop);
  if (!stop.requested()) return status;
  // The scan's threads may still be reading: they end with the process.
  std::fflush(nullptr);
  std::_Exit(status);
}
