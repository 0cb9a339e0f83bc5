/*
 * Builds a process start from a tool command line, with the application folder as the working
 * directory. It hands that start to a replaceable starter and shows in an OK/Cancel box whether a
 * run came back.
 */
#include "generate/launch.h"

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace generate {

namespace {

std::unique_ptr<platform::ToolRun> Start(const toolrun::CommandLine& call,
                                         const std::u16string& appFolder,
                                         platform::ToolRunEvents events,
                                         const StartToolRunFunction& startToolRun) {
  platform::ProcessStart start{
      .commandLine = call.line(), .arguments = call.arguments(), .workingDirectory = appFolder};
  // An empty argument list starts nothing: the starter is never called and the caller gets a null
  // run and a "0" box.
  if (start.arguments.empty()) return nullptr;
  return startToolRun(start, std::move(events));
}

}  // namespace

std::u16string ToolPathIn(const std::u16string& appFolder) {
  // Joins the folder, the platform separator and the tool's file name without trimming, so a
  // folder that already ends in a separator gives a doubled one.
  return appFolder + platform::PathSeparator() + toolrun::kToolFileName;
}

std::unique_ptr<platform::ToolRun> LaunchTool(const toolrun::CommandLine& call,
                                              const std::u16string& appFolder,
                                              platform::ToolRunEvents events,
                                              const StartToolRunFunction& startToolRun) {
  std::unique_ptr<platform::ToolRun> run = Start(call, appFolder, std::move(events), startToolRun);
  // The box comes only after the start has returned, so a started run's events may already arrive
  // while it is up.
  platform::ShowMessageBox(run ? u"1" : u"0", platform::MessageButtons::OkCancel);
  return run;
}

}  // namespace generate
