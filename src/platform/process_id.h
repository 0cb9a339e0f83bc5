#pragma once

namespace platform {

// This process's id, as the system and its tools show it.
unsigned long CurrentProcessId();

}  // namespace platform
