#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, as UTF-8. Windows hands them over as wide text,
// taken from the system's own copy of the command line, never through the ANSI code page;
// elsewhere they are the bytes given, which name files as they are.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The path that a UTF-8 argument names.
std::filesystem::path PathFromUtf8(const std::string& utf8);

// The same path in the form the functions of platform/file.h take: on Windows, the ANSI code
// page they open files in; none when the path holds a character that code page lacks.
std::optional<std::string> NarrowPathFromUtf8(const std::string& utf8);

}  // namespace platform
