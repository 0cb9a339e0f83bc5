/*
 * Tells whether standard error is a terminal, and writes UTF-8 bytes to it unchanged.
 */
#include "platform/terminal.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void WriteStandardError(std::string_view utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stderr); }

}  // namespace platform
