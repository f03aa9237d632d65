// Start-up: the kit's defaults and the error handler, then MAIN, which runs
// the window until it is closed.  Command-line arguments are not handed on:
// the program takes none.
#include "app/tournament_rating.h"
#include "app/work_areas.h"
#include "platform/fatal_error.h"
#include "platform/window_kit.h"

#include <QApplication>

int main(int, char* argv[]) {
  int argc = 1;
  QApplication app(argc, argv);
  kit_defaults();
  install_error_handler(db_close_all);
  MAIN();
  return 0;
}
