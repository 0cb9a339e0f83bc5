#include "testing/standin_record.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace generate {
namespace {

using std::chrono::steady_clock;

// Wine starts a program far more slowly than Linux does.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Each record is its length in bytes, a colon, the bytes and a line break.
std::optional<std::vector<std::string>> ParseRecords(const std::string& bytes) {
  std::vector<std::string> records;
  std::istringstream in(bytes);
  size_t length = 0;
  while (in >> length) {
    std::string record(length, '\0');
    if (in.get() != ':' || !in.read(record.data(), static_cast<std::streamsize>(length)) ||
        in.get() != '\n') {
      return std::nullopt;
    }
    records.push_back(std::move(record));
  }
  if (!in.eof()) return std::nullopt;
  return records;
}

}  // namespace

std::optional<std::vector<std::string>> WaitForStandinRecord(
    const std::filesystem::path& workingDirectory) {
  const std::filesystem::path received = workingDirectory / "received.txt";
  std::optional<std::vector<std::string>> records;
  for (auto deadline = steady_clock::now() + kPatience; steady_clock::now() < deadline;
       std::this_thread::sleep_for(kPollInterval)) {
    if (!std::filesystem::exists(received)) continue;
    std::ifstream in(received, std::ios::binary);
    records = ParseRecords({std::istreambuf_iterator<char>(in), {}});
    // Every record starts with the working directory; an empty read is a file not yet
    // readable, as Wine may briefly keep one just renamed into place.
    if (records && !records->empty()) return records;
  }
  return records;
}

}  // namespace generate
