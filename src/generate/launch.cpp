#include "generate/launch.h"

#include <string>
#include <vector>

#include "generate/command_line_split.h"
#include "platform/message_box.h"

namespace generate {

namespace {

int Start(const std::u16string& commandLine, const std::u16string& appFolder,
          const std::function<bool(const platform::ProcessStart&)>& startProcess) {
  std::vector<std::u16string> arguments = SplitCommandLine(commandLine);
  if (arguments.empty()) return 0;
  platform::ProcessStart start{.commandLine = commandLine,
                               .program = arguments.front(),
                               .arguments = {arguments.begin() + 1, arguments.end()},
                               .workingDirectory = appFolder};
  return startProcess(start) ? 1 : 0;
}

std::u16string Decimal(int number) {
  std::string digits = std::to_string(number);
  return {digits.begin(), digits.end()};
}

}  // namespace

int LaunchTool(const std::u16string& commandLine, const std::u16string& appFolder,
               const std::function<bool(const platform::ProcessStart&)>& startProcess) {
  int result = Start(commandLine, appFolder, startProcess);
  platform::ShowMessageBox(Decimal(result), platform::MessageButtons::OkCancel);
  return result;
}

}  // namespace generate
