#include "platform/window_kit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "platform/fatal_error.h"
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
    const QMargins m = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize client(outer_.width() - m.left() - m.right(), outer_.height() - m.top() - m.bottom());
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

template <class Control>
Control* control_of(const std::string& window, const std::string& control) {
  return dynamic_cast<Control*>(find_control(window, control));
}

void place(QWidget* control, const std::string& name, int x, int y, int width, int height, const FontSpec& font) {
  control->setObjectName(QString::fromStdString(name));
  control->setGeometry(x, y, width, height);
  control->setFont(make_font(font));
}

}  // namespace

void kit_defaults() { default_font() = kControlFont; }

void define_window(const WindowDef& def) {
  auto* window = new KitWindow(def);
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
  place(box, def.name, def.x, def.y, def.width, def.height, def.font);
}

void define_button(const ButtonDef& def) {
  QWidget* window = find_window(def.window);
  if (!window) return;
  auto* button = new QPushButton(to_qstring(def.caption), window);
  place(button, def.name, def.x, def.y, def.width, def.height, def.font);
  button->setAutoDefault(true);  // Enter on the focused button clicks it
  QObject::connect(button, &QPushButton::clicked, button, [action = def.action] {
    if (action) run_guarded(action);
  });
}

void define_editbox(const EditBoxDef& def) {
  QWidget* window = find_window(def.window);
  if (!window) return;
  auto* box = new EditBox(def.max_typed, window);
  place(box, def.name, def.x, def.y, def.width, def.height, def.font);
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
  for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
    if (w->isEnabled() && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::TabFocusReason);
      break;
    }
  }
  QApplication::exec();
}

std::string get_value(const std::string& window, const std::string& control) {
  if (auto* box = control_of<TextBox>(window, control)) return from_qstring(box->value());
  if (auto* box = control_of<EditBox>(window, control)) return from_qstring(box->value());
  return {};
}

void set_value(const std::string& window, const std::string& control, const std::string& text) {
  if (text == get_value(window, control)) return;
  const QString shown = to_qstring(text.substr(0, text.find_last_not_of(' ') + 1));
  if (auto* box = control_of<TextBox>(window, control)) box->write(shown);
  if (auto* box = control_of<EditBox>(window, control)) box->write(shown);
}

QWidget* find_window(const std::string& window) {
  const QString name = QString::fromStdString(window);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && dynamic_cast<KitWindow*>(w)) return w;
  return nullptr;
}

QWidget* find_control(const std::string& window, const std::string& control) {
  QWidget* w = find_window(window);
  return w ? w->findChild<QWidget*>(QString::fromStdString(control), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* active_window() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<KitWindow*>(w)) return w;
  return nullptr;
}
