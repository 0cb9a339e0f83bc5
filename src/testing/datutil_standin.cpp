// Stands in for the outside tool in tests: records the working directory and the arguments it
// was started with in "received.txt" in its working directory, one record per line, each
// written as its length in bytes, a colon and the bytes themselves, so that blanks, quotes
// and line breaks inside a value come back exactly.

#include <filesystem>
#include <fstream>
#include <string>

namespace {

void WriteRecord(std::ofstream& out, const std::string& value) {
  out << value.size() << ':' << value << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  // Written aside and renamed into place, so a reader never sees a half-written file.
  std::ofstream out("received.txt.part", std::ios::binary);
  WriteRecord(out, std::filesystem::current_path().string());
  for (int index = 1; index < argc; ++index) WriteRecord(out, argv[index]);
  out.close();
  if (!out) return 1;
  std::filesystem::rename("received.txt.part", "received.txt");
  return 0;
}
