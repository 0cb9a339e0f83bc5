#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, as UTF-8. Windows hands them over as wide text,
// taken from the system's own copy of the command line, never through the ANSI code page;
// elsewhere they are the bytes given, which name files as they are.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The path that a UTF-8 argument names.
std::filesystem::path PathFromUtf8(const std::string& utf8);

}  // namespace platform
