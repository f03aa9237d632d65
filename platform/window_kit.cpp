// The window kit: its windows and their controls, kept by name as they are
// defined, the kit's fonts, and the value of a text or edit box.
#include "platform/window_kit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <map>
#include <string_view>

#include "platform/guarded_action.h"
#include "platform/kit_controls.h"
#include "platform/text_conversion.h"

namespace {

const FontSpec kControlFont{"Arial", 9};

FontSpec& default_font() {
  static FontSpec font = kControlFont;
  return font;
}

// Points become a character height of points * dpi / 72 pixels, the
// fraction dropped.
QFont make_font(FontSpec spec) {
  if (spec.name.empty()) spec = default_font();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
  QFont font(to_qstring(spec.name));
  font.setPixelSize(std::max(1, spec.points * dpi / 72));
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  if (spec.fixed_pitch) {
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch()) {
      QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      fixed.setPixelSize(font.pixelSize());
      font = fixed;
    }
  }
  return font;
}

// A main window.  A fixed frame keeps the outer size once the window
// manager's frame is known (until then the frame counts as nothing); a
// sizable one takes the size once and leaves the rest to the user.
class KitWindow : public QWidget {
 public:
  explicit KitWindow(const WindowDef& def) : outer_(def.width, def.height), sizable_(def.sizable) {
    if (sizable_) resize(outer_);
  }

  void fit_frame() {
    if (sizable_) return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize client(outer_.width() - frame.left() - frame.right(), outer_.height() - frame.top() - frame.bottom());
    if (minimumSize() != client || maximumSize() != client) setFixedSize(client);
  }

 protected:
  bool event(QEvent* event) override {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize)
      fit_frame();
    return handled;
  }

 private:
  QSize outer_;
  bool sizable_;
};

// A defined window and its controls by name.  Both go with the window when
// it is deleted; the guarded pointers then read as null.
struct DefinedWindow {
  QPointer<KitWindow> window;
  std::map<std::string, QPointer<QWidget>> controls;
};

std::map<std::string, DefinedWindow>& defined_windows() {
  static std::map<std::string, DefinedWindow> windows;
  return windows;
}

// The entry of a window that still exists, else nullptr.
DefinedWindow* defined_window(const std::string& window) {
  const auto found = defined_windows().find(window);
  return found != defined_windows().end() && found->second.window ? &found->second : nullptr;
}

// Makes `control` a control of the window named `window`, as `name`.
void place(const std::string& window, QWidget* control, const std::string& name, int x, int y, int width, int height,
           const FontSpec& font) {
  control->setObjectName(QString::fromStdString(name));
  control->setGeometry(x, y, width, height);
  control->setFont(make_font(font));
  defined_windows()[window].controls[name] = control;
}

// Qt's widgets keep their settings, the file dialog's history and last
// folder among them, in a user settings file.  The program has none: the
// settings files are looked for under /dev/null, where no file can be read
// or created.
void keep_no_settings() {
  for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(format, scope, QStringLiteral("/dev/null"));
}

}  // namespace

void kit_defaults() {
  default_font() = kControlFont;
  keep_no_settings();
}

void define_window(const WindowDef& def) {
  auto* window = new KitWindow(def);
  defined_windows()[def.name] = {window, {}};
  window->setObjectName(QString::fromStdString(def.name));
  window->setAttribute(Qt::WA_DeleteOnClose);
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  if (def.minimize_box) flags |= Qt::WindowMinimizeButtonHint;
  if (def.maximize_box) flags |= Qt::WindowMaximizeButtonHint;
  window->setWindowFlags(flags);
  window->setWindowTitle(to_qstring(def.caption));
  window->move(def.x, def.y);  // a window's position is that of its frame
  window->fit_frame();
}

void define_textbox(const TextBoxDef& def) {
  QWidget* window = find_window(def.window);
  if (!window) return;
  auto* box = new TextBox(def.max_typed, window);
  place(def.window, box, def.name, def.x, def.y, def.width, def.height, def.font);
}

void define_button(const ButtonDef& def) {
  QWidget* window = find_window(def.window);
  if (!window) return;
  auto* button = new QPushButton(to_qstring(def.caption), window);
  place(def.window, button, def.name, def.x, def.y, def.width, def.height, def.font);
  button->setAutoDefault(true);  // Enter on the focused button clicks it
  QObject::connect(button, &QPushButton::clicked, button, [action = def.action] {
    if (action) run_guarded(action);
  });
}

void define_editbox(const EditBoxDef& def) {
  QWidget* window = find_window(def.window);
  if (!window) return;
  auto* box = new EditBox(def.max_typed, window);
  place(def.window, box, def.name, def.x, def.y, def.width, def.height, def.font);
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Text, QColor::fromRgb(def.text_rgb));
  box->setPalette(palette);
}

void activate_window(const std::string& name) {
  QWidget* window = find_window(name);
  if (!window) return;
  window->show();
  window->activateWindow();
  for (QWidget* stop = window->nextInFocusChain(); stop != window; stop = stop->nextInFocusChain()) {
    if (stop->isEnabled() && stop->isVisibleTo(window) && (stop->focusPolicy() & Qt::TabFocus)) {
      stop->setFocus(Qt::TabFocusReason);
      break;
    }
  }
  QApplication::exec();
}

namespace {

std::string value_of(QWidget* box) {
  if (auto* text_box = dynamic_cast<TextBox*>(box)) return from_qstring(text_box->value());
  if (auto* edit_box = dynamic_cast<EditBox*>(box)) return edit_box->value();
  return {};
}

std::string_view without_trailing_blanks(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace

std::string get_value(const std::string& window, const std::string& control) {
  return value_of(find_control(window, control));
}

// The edit box compares and converts in pieces, since its text may be a
// report of hundreds of megabytes.
void set_value(const std::string& window, const std::string& control, const std::string& text) {
  QWidget* box = find_control(window, control);
  if (auto* text_box = dynamic_cast<TextBox*>(box)) {
    if (text != from_qstring(text_box->value())) text_box->write(to_qstring(without_trailing_blanks(text)));
  } else if (auto* edit_box = dynamic_cast<EditBox*>(box)) {
    if (!edit_box->holds(text)) edit_box->write(without_trailing_blanks(text));
  }
}

QWidget* find_window(const std::string& window) {
  const DefinedWindow* defined = defined_window(window);
  return defined ? defined->window : nullptr;
}

QWidget* find_control(const std::string& window, const std::string& control) {
  DefinedWindow* defined = defined_window(window);
  if (!defined) return nullptr;
  const auto found = defined->controls.find(control);
  return found != defined->controls.end() ? found->second : nullptr;
}

QWidget* active_window() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (const auto& [name, defined] : defined_windows())
    if (defined.window) return defined.window;
  return nullptr;
}
