#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/tool_run.h"
#include "toolrun/command_line.h"

namespace generate {

using StartToolRunFunction = std::function<std::unique_ptr<platform::ToolRun>(
    const platform::ProcessStart&, platform::ToolRunEvents)>;

// The tool's path in the application folder.
std::u16string ToolPathIn(const std::u16string& appFolder);

// Starts the tool the command line names, in the application folder, without waiting for it,
// and tells the user the result in a message box: 1 when it started, 0 when it did not. The
// events may come while the box is up. Returns the run, none when it did not start.
std::unique_ptr<platform::ToolRun> LaunchTool(
    const toolrun::CommandLine& call, const std::u16string& appFolder,
    platform::ToolRunEvents events,
    const StartToolRunFunction& startToolRun = platform::StartToolRun);

}  // namespace generate
