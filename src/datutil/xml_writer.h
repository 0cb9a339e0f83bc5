#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datutil/dat.h"
#include "datutil/dat_header.h"

namespace datutil {

// Text as XML writes it in content and in attribute values alike.
std::string XmlText(std::string_view utf8);

// The Logiqx XML datafile, valid against its DTD: the header when any field was given, with
// the elements the DTD requires (name, description, version, author) always there, then one
// game element a game.
std::string LogiqxXmlDat(const DatHeader& header, const std::vector<Game>& games,
                         std::string_view lineEnd);

}  // namespace datutil
