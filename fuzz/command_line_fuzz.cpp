// Building the tool's command line from arbitrary values and splitting it again as the
// Microsoft C runtime would: the tool must get back exactly the values, each as one argument.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "toolrun/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::u16string> values = fuzz::SplitInto(fuzz::UnitsFrom(data, size), 0, 5);
  // The program name knows no escapes, so a quote cannot reach it; Windows allows none in a
  // folder's name either.
  std::u16string appFolder = values[0];
  std::erase(appFolder, u'"');
  const std::u16string& author = values[1];
  const std::u16string& emulatorName = values[2];
  const std::u16string& description = values[3];
  const std::u16string& sourceFolder = values[4];

  const std::u16string toolPath = appFolder + u"/" + toolrun::kToolFileName;
  const toolrun::CommandLine call =
      toolrun::CommandLine::ForTool(toolPath, author, emulatorName, description, sourceFolder);
  const std::vector<std::u16string> expected = {toolPath,    u"-A",        author,
                                                u"-R",       emulatorName, u"-F",
                                                description, u"-o",        emulatorName + u".dat",
                                                sourceFolder};
  fuzz::Require(call.arguments() == expected, "the split gives back exactly the values");
  return 0;
}
