/*
 * Starts the application, shows the chooser, then runs until done.
 */
#include "app/start_window.h"
#include "platform/application.h"

int main(int argc, char** argv) {
  platform::Application application(argc, argv);
  app::ShowStartWindow();
  return application.run();
}
