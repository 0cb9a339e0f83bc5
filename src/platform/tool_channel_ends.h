#pragma once

#include <span>
#include <string_view>

// The system's side of the tool's channel ends: file descriptors on Linux, handles on
// Windows, each given as the number that the channel's name holds.
namespace platform::channel_ends {

// Whether the number is an open pipe's end other than a standard stream, as DatDesk's ends
// always are; if so, it is made close-on-exec, so that nothing the tool might start holds the
// channel open. A file that a shell left open under that number is not written to.
bool TakeEnd(long long end);

// Takes the variable that names the channel out of the environment, so that nothing the tool
// might start takes the tool's channel for its own.
void RemoveVariable(const char* name);

// From then on, a write to a pipe whose reader is gone fails instead of raising a signal.
void IgnoreBrokenPipes();

// Writes all of bytes, waiting as long as it takes; returns false when the channel is broken.
bool WriteAll(long long end, std::string_view bytes);

// Reads what is there, waiting for something; returns the count, 0 at the end, or -1 when the
// channel is broken.
long long ReadSome(long long end, std::span<char> buffer);

}  // namespace platform::channel_ends
