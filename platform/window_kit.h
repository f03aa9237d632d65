// A small window kit over Qt Widgets.  The program addresses its windows and
// controls by name, the window by its own name and each control by its name
// within the window, and reaches them only through these calls.  Text passes
// in and out as UTF-8 (platform/text_conversion.h).
#pragma once

#include <functional>
#include <string>

class QWidget;

// A font by face name and size; the empty name stands for the kit's default
// control font.  Where the face is missing the nearest one is taken.
struct FontSpec {
  std::string name;
  int points = 0;
  bool fixed_pitch = false;  // insist on a fixed-pitch face
};

// The kit's settings that hold before any window is defined: the default
// control font, "Arial" 9 points, and no settings file for Qt's widgets (the
// file dialog's history among them) to read or write.  Call once, after the
// QApplication exists and before any dialog.
void kit_defaults();

struct WindowDef {
  std::string name;
  std::string caption;
  int x = 0, y = 0;            // top left corner of the frame on the screen
  int width = 0, height = 0;   // outer size, frame and title bar included
  bool minimize_box = true;
  bool maximize_box = true;
  bool sizable = true;
};

// Positions are in pixels within the window's client area.
struct TextBoxDef {
  std::string window, name;
  int x = 0, y = 0, width = 120, height = 24;
  int max_typed = 0;  // the most the user may type; 0: no bound
  FontSpec font;
};

struct ButtonDef {
  std::string window, name;
  int x = 0, y = 0, width = 100, height = 28;
  std::string caption;
  FontSpec font;
  std::function<void()> action;
};

struct EditBoxDef {
  std::string window, name;
  int x = 0, y = 0, width = 120, height = 240;
  int max_typed = 0;  // the most the user may type; 0: no bound
  FontSpec font;
  unsigned text_rgb = 0;  // 0xRRGGBB
};

// A main window, created hidden: closing it ends the message loop.
void define_window(const WindowDef& def);
void define_textbox(const TextBoxDef& def);
// The action runs inside the click, guarded (platform/guarded_action.h).
void define_button(const ButtonDef& def);
void define_editbox(const EditBoxDef& def);

// Shows the window, puts the focus into its first tab stop and runs the
// message loop until the last window is closed.
void activate_window(const std::string& window);

// The whole text of a text box or an edit box.
std::string get_value(const std::string& window, const std::string& control);
// Does nothing when `text` equals the current value byte for byte; else the
// whole text becomes `text` less its trailing blanks, shown from the first
// line with the caret at the start.  Never cut to the typing limit.
void set_value(const std::string& window, const std::string& control, const std::string& text);

// The window, or its control, defined under that name; nullptr when there is
// none or it has been deleted.
QWidget* find_window(const std::string& window);
QWidget* find_control(const std::string& window, const std::string& control);
// The window active now, or else the main window; nullptr when none is left.
// Owner of message boxes and dialogs.
QWidget* active_window();
