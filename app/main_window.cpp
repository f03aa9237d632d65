// The main window and the actions of its two buttons.
#include <new>
#include <string>
#include <utility>

#include "app/tournament_rating.h"
#include "platform/call_chain.h"
#include "platform/open_file_dialog.h"
#include "platform/runtime_error.h"
#include "platform/window_kit.h"

void MAIN() {
  CallFrame frame("MAIN", __LINE__);
  define_window({.name = "Form_1",
                 .caption = "velmora.exe 1.08",
                 .x = 90, .y = 90, .width = 800, .height = 600,
                 .minimize_box = true, .maximize_box = false, .sizable = false});
  frame.at(__LINE__);
  define_textbox({.window = "Form_1", .name = "oFilename", .x = 10, .y = 20, .width = 710, .max_typed = 255, .font = {}});
  frame.at(__LINE__);
  define_button({.window = "Form_1", .name = "oBrowse", .x = 730, .y = 20, .width = 50, .height = 25,
                 .caption = "PGN", .font = {},
                 .action = [] { CallFrame action("(b)MAIN", __LINE__); BROWSEFILE(); }});
  frame.at(__LINE__);
  define_button({.window = "Form_1", .name = "oProcedi", .x = 350, .y = 60, .width = 120, .height = 50,
                 .caption = "Performance!", .font = {},
                 .action = [] { CallFrame action("(b)MAIN", __LINE__); PROCEDI(); }});
  frame.at(__LINE__);
  define_editbox({.window = "Form_1", .name = "oEditor", .x = 10, .y = 120, .width = 770, .height = 410,
                  .max_typed = 64000, .font = {"courier", 12, true}, .text_rgb = 0x000000});
  frame.at(__LINE__);
  activate_window("Form_1");
}

void BROWSEFILE() {
  CallFrame frame("BROWSEFILE", __LINE__);
  const std::string chosen = get_file({.filters = {{"All pgn", "*.pgn"}},
                                       .title = "Browse for a PGN",
                                       .initial_folder = ".",
                                       .selected_filter = 1,
                                       .keep_current_dir = false});
  frame.at(__LINE__);
  set_value("Form_1", "oFilename", chosen);
}

namespace {

// Sets the report into the edit box; false when the box runs out of memory
// taking it.  The report is freed either way, so that the error that follows
// has its memory.
bool show_report(std::string report) {
  try {
    set_value("Form_1", "oEditor", report);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

// The performance run: everything happens inside the click, and no window
// event is handled until it returns.
void PROCEDI() {
  CallFrame frame("PROCEDI", __LINE__);
  const std::string file_name = get_value("Form_1", "oFilename");
  frame.at(__LINE__);
  std::string report = performance_report(file_name);
  frame.at(__LINE__);
  if (!show_report(std::move(report))) raise_error(out_of_memory_error("showing the report"));
}
