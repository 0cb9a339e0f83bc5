#include "generate/launch.h"

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "toolrun/command_line.h"
#include "toolrun/command_line_split.h"

namespace generate {

namespace {

std::unique_ptr<platform::ToolRun> Start(const std::u16string& commandLine,
                                         const std::u16string& appFolder,
                                         platform::ToolRunEvents events,
                                         const StartToolRunFunction& startToolRun) {
  std::vector<std::u16string> arguments = toolrun::SplitCommandLine(commandLine);
  if (arguments.empty()) return nullptr;
  platform::ProcessStart start{.commandLine = commandLine,
                               .program = arguments.front(),
                               .arguments = {arguments.begin() + 1, arguments.end()},
                               .workingDirectory = appFolder};
  return startToolRun(start, std::move(events));
}

}  // namespace

std::u16string ToolPathIn(const std::u16string& appFolder) {
  return appFolder + platform::PathSeparator() + toolrun::kToolFileName;
}

std::unique_ptr<platform::ToolRun> LaunchTool(const std::u16string& commandLine,
                                              const std::u16string& appFolder,
                                              platform::ToolRunEvents events,
                                              const StartToolRunFunction& startToolRun) {
  std::unique_ptr<platform::ToolRun> run =
      Start(commandLine, appFolder, std::move(events), startToolRun);
  platform::ShowMessageBox(run ? u"1" : u"0", platform::MessageButtons::OkCancel);
  return run;
}

}  // namespace generate
