/*
 * Turns a handle's file information into a FileIdentity: the volume serial, and the file index
 * with its high half in the upper 32 bits.
 */
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/file_identity.h"

namespace platform {

inline FileIdentity IdentityFromInformation(const BY_HANDLE_FILE_INFORMATION& information) {
  return {
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

}  // namespace platform
