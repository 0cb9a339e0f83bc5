// One measurement in a fresh process, as a user meets it:
//   probe start         DatDesk's start-up, ending once the chooser is painted
//   probe open FOLDER   the editor opened on FOLDER/custom.lst until its list is painted
//   probe floor FOLDER  reading, decoding and splitting FOLDER/custom.lst, and nothing else
// open and floor print the seconds taken and the process's peak resident memory in kB.
#include <QAbstractItemView>
#include <QApplication>
#include <QString>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/start_window.h"
#include "customlist/custom_window.h"
#include "first_paint.h"
#include "peak_memory.h"
#include "platform/application.h"

namespace {

using Clock = std::chrono::steady_clock;

void PrintFigures(Clock::time_point start) {
  const std::chrono::duration<double> taken = Clock::now() - start;
  std::printf("%.6f %zu\n", taken.count(), bench::PeakResidentKilobytes());
}

QWidget& TopLevelWindow() { return *QApplication::topLevelWidgets().front(); }

int Start(platform::Application& application) {
  app::ShowStartWindow();
  bench::ReportWhenPainted(TopLevelWindow(), [] {});
  return application.run();
}

int Open(platform::Application& application) {
  const Clock::time_point start = Clock::now();
  customlist::ShowCustomWindow();
  auto* list = TopLevelWindow().findChild<QAbstractItemView*>();
  bench::ReportWhenPainted(*list->viewport(), [start] { PrintFigures(start); });
  return application.run();
}

// Reads the file in one go, decodes it with the toolkit's bulk UTF-8 decoder and cuts the
// text at CR LF into one string per line.
int Floor() {
  const Clock::time_point start = Clock::now();
  std::ifstream file("custom.lst", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  std::vector<QString> lines;
  for (qsizetype lineStart = 0; lineStart < text.size();) {
    qsizetype lineEnd = text.indexOf(u"\r\n", lineStart);
    if (lineEnd < 0) lineEnd = text.size();
    lines.push_back(text.mid(lineStart, lineEnd - lineStart));
    lineStart = lineEnd + 2;
  }
  PrintFigures(start);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc > 2) std::filesystem::current_path(argv[2]);
  if (mode == "floor") return Floor();
  platform::Application application(argc, argv);
  if (mode == "start") return Start(application);
  if (mode == "open") return Open(application);
  std::fprintf(stderr, "usage: probe start | open FOLDER | floor FOLDER\n");
  return 2;
}
