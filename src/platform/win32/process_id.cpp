/*
 * Gives the identifier of the running process as the system reports it.
 */
#include "platform/process_id.h"

#include <windows.h>

namespace platform {

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

}  // namespace platform
