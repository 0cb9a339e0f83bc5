#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datutil/dat.h"
#include "datutil/dat_header.h"

namespace datutil {

// A value as ListInfo writes it: bare when it reads back as exactly that one token, else in
// double quotes with '"' and '\' escaped by a backslash.
std::string ListInfoValue(std::string_view utf8);

// The ClrMamePro text format: the header block when any field was given, then one block a
// game, each ROM with its size, CRC-32 and the SHA-1 or MD5 it carries, then each disk with
// its SHA-1.
std::string ListInfoDat(const DatHeader& header, const std::vector<Game>& games,
                        std::string_view lineEnd);

}  // namespace datutil
