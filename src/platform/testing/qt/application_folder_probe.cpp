// Prints the application folder it finds, so a test can start it by any path it chooses.

#include <cstdio>

#include "platform/application.h"
#include "platform/process.h"
#include "platform/qt/qt_text.h"

int main(int argc, char** argv) {
  const platform::Application application(argc, argv);
  std::fputs(platform::ToQString(platform::ApplicationFolder()).toUtf8().constData(), stdout);
  return 0;
}
