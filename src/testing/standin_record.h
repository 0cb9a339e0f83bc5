#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace generate {

// What the stand-in tool wrote into received.txt in its working directory: that directory,
// then each argument its C runtime gave it. None when the record is malformed, or when it has
// not turned up within a patient wait, the tool running on its own after the start returned.
std::optional<std::vector<std::string>> WaitForStandinRecord(
    const std::filesystem::path& workingDirectory);

}  // namespace generate
