#pragma once

#include <functional>
#include <string>

#include "platform/process.h"

namespace generate {

// Starts the tool the command line names, in the application folder, without waiting for it,
// and tells the user the result in a message box: 1 when it started, 0 when it did not.
// Returns that result.
int LaunchTool(const std::u16string& commandLine, const std::u16string& appFolder,
               const std::function<bool(const platform::ProcessStart&)>& startProcess =
                   platform::StartDetachedProcess);

}  // namespace generate
