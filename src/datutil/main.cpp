#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "datutil/stop_request.h"
#include "datutil/tool.h"
#include "platform/program_arguments.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "platform/tool_channel.h"
#include "toolrun/exit_status.h"
#include "toolrun/report.h"
#include "toolrun/request.h"

int main(int argc, char** argv) {
  // Started by DatDesk, the tool tells it how the run goes and takes its request to stop. The
  // channel is taken first: numbers the tool's own files get later are no channel.
  const std::unique_ptr<platform::ToolChannel> channel = platform::ToolChannel::FromEnvironment();
  // The threads that turn signals and requests into a stop may call it until the process is
  // gone, so it is never destroyed.
  static auto& stop = *new datutil::StopRequest;
  platform::CatchStopSignals([](int signal) {
    stop.request(signal == 0 ? toolrun::kStoppedOnWindows : toolrun::StoppedBySignal(signal));
  });
  datutil::Console console;
  console.writeOutput = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  };
  console.writeError = platform::WriteStandardError;
  console.errorIsTerminal = platform::StandardErrorIsTerminal();
  if (channel) {
    // A report that would not read back as itself, a reason with a line break say, is not sent.
    console.report = [&channel](const toolrun::Report& report, bool droppable) {
      if (const std::optional<std::string> line = toolrun::Encode(report)) {
        channel->report(*line, droppable);
      }
    };
    channel->readRequests([](std::string_view line) {
      if (line == toolrun::kStopRequest) stop.request(toolrun::kStoppedOverChannel);
    });
  }
  return datutil::RunDatutil(platform::ProgramArguments(argc, argv), console, stop);
}
