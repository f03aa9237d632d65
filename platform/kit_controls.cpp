// The kit's text box and edit box: their values as written, their typing
// limits, and the edit box's text written a piece at a time and shown in
// blocks of lines.
#include "platform/kit_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/text_conversion.h"

namespace {

// A line break counts two units, CR and LF, as the value gives it; a CR LF
// is one line break.
int units_of(QChar c) {
  return (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) ? 2 : 1;
}

bool is_cr_lf(const QString& text, int i) { return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'; }

int units_of(const QString& typed) {
  int n = 0;
  for (int i = 0; i < typed.size(); ++i) {
    n += units_of(typed[i]);
    if (is_cr_lf(typed, i)) ++i;
  }
  return n;
}

// The longest start of `text` that takes at most `room` units, counted as
// units_of() counts them; a CR LF is kept or dropped whole.
QString fitting_start(const QString& text, int room) {
  int units = 0;
  for (int i = 0; i < text.size(); ++i) {
    units += units_of(text[i]);
    if (units > room) return text.left(i);
    if (is_cr_lf(text, i)) ++i;
  }
  return text;
}

int line_separators(const QTextBlock& block) { return static_cast<int>(block.text().count(QChar::LineSeparator)); }

}  // namespace

// An insertion leaves the caret at the end of what it inserted, so the part
// that does not fit is what stands just before the caret.  Any other edit
// that would pass the bound, such as an undo, is refused whole.
QValidator::State TypingLimit::validate(QString& input, int& pos) const {
  const qsizetype excess = input.size() - std::max<qsizetype>(limit_, previous_.size());
  if (excess <= 0) return Acceptable;
  const qsizetype after_caret = input.size() - pos;
  if (excess > pos || input.right(after_caret) != previous_.right(after_caret)) return Invalid;
  const QString fitting = QString(input).remove(pos - excess, excess);
  if (fitting == previous_) return Invalid;
  input = fitting;
  pos -= static_cast<int>(excess);
  return Acceptable;
}

TextBox::TextBox(int max_typed, QWidget* parent) : QLineEdit(parent), max_typed_(max_typed) {
  // Qt's own maximum would cut what the program writes; the validator bounds
  // user edits only.
  setMaxLength(std::numeric_limits<int>::max());
  if (max_typed > 0) {
    limit_ = new TypingLimit(max_typed, this);
    setValidator(limit_);
    connect(this, &QLineEdit::textChanged, limit_, &TypingLimit::set_previous);
  }
}

void TextBox::write(const QString& text) {
  if (limit_) limit_->set_previous(text);
  setText(text);
  setCursorPosition(0);
}

// The characters that the user may still put in place of the selection.
int TextBox::room() const {
  if (!limit_) return std::numeric_limits<int>::max();
  const int now = static_cast<int>(text().size());
  return std::max(max_typed_, now) - now + static_cast<int>(selectedText().size());
}

// A paste that passes the limit: the start that fits, never half of a
// surrogate pair, goes in as an edit of its own; when nothing fits, the
// paste is refused as typing at the limit is.  False when the whole text
// fits, and Qt pastes it as usual.
bool TextBox::paste_cut(const QString& pasted) {
  const int room = this->room();
  if (isReadOnly() || pasted.size() <= room) return false;
  QString part = pasted.left(room);
  if (!part.isEmpty() && part.back().isHighSurrogate()) part.chop(1);
  if (part.isEmpty()) return true;
  // The removal of a selection ends the undo step before it by itself.
  if (!hasSelectedText()) end_undo_step();
  insert(part);
  return true;
}

// Qt's line edit ends an undo step when the caret moves, and an insertion
// right after typing would otherwise be undone with the typing.  An empty
// box has nothing to keep apart.
void TextBox::end_undo_step() {
  if (text().isEmpty()) return;
  const int at = cursorPosition();
  setCursorPosition(at > 0 ? at - 1 : at + 1);
  setCursorPosition(at);
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    // Ctrl+Shift+Insert pastes the X11 selection, as in Qt's own handling.
    const bool selection = QGuiApplication::platformName() == QLatin1String("xcb") &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                           event->key() == Qt::Key_Insert;
    if (paste_cut(QGuiApplication::clipboard()->text(selection ? QClipboard::Selection : QClipboard::Clipboard)))
      return;
  }
  QLineEdit::keyPressEvent(event);
}

// Qt's own menu, its Paste through the limit.  The entry is the one that
// Qt connected to paste(), with SIGNAL and SLOT in Qt 6.4, with member
// pointers perhaps in a later release; its label is translated.
void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  for (QAction* action : menu->actions()) {
    if (!disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) &&
        !disconnect(action, &QAction::triggered, this, &QLineEdit::paste))
      continue;
    connect(action, &QAction::triggered, this, [this] {
      if (!paste_cut(QGuiApplication::clipboard()->text())) paste();
    });
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// The middle button pastes the X11 selection at the caret, in place of
// nothing: Qt drops the selection first.
void TextBox::mouseReleaseEvent(QMouseEvent* event) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (event->button() == Qt::MiddleButton && !isReadOnly() && clipboard->supportsSelection()) {
    deselect();
    if (paste_cut(clipboard->text(QClipboard::Selection))) return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

// A drop from elsewhere goes in at the drop point, in place of nothing:
// Qt moves the caret there first.
void TextBox::dropEvent(QDropEvent* event) {
  const QString dropped = event->mimeData()->text();
  if (event->source() != this && !isReadOnly() && !dropped.isNull()) {
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    if (paste_cut(dropped)) {
      event->acceptProposedAction();
      return;
    }
  }
  QLineEdit::dropEvent(event);
}

EditBox::EditBox(int max_typed, QWidget* parent) : QPlainTextEdit(parent), max_typed_(max_typed) {
  setTabChangesFocus(true);
}

namespace {

std::u16string_view utf16_view(QStringView text) {
  return std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size()));
}

bool skip_prefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// The document holds line separators and block breaks where the value has
// line ends: while it is as written, those of the record in order, and once
// edited, CR LF for each.
class LineEndsOfValue {
 public:
  LineEndsOfValue(const QTextDocument& document, const LineEndRecord& as_written)
      : written_(!document.isModified()), record_(as_written.reader()) {}
  std::string_view next() { return written_ ? utf8_of(record_.next()) : std::string_view("\r\n"); }

 private:
  bool written_;
  LineEndRecord::Reader record_;
};

}  // namespace

// Built a block at a time; a stretch between line ends is converted by
// itself, which cuts no surrogate pair.
std::string EditBox::value() const {
  std::string text;
  text.reserve(units_);
  LineEndsOfValue ends(*document(), ends_);
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    if (b != document()->begin()) text += ends.next();
    const QString block = b.text();
    QStringView rest(block);
    for (qsizetype at; (at = rest.indexOf(QChar::LineSeparator)) >= 0; rest = rest.sliced(at + 1)) {
      append_utf8(utf16_view(rest.first(at)), text);
      text += ends.next();
    }
    append_utf8(utf16_view(rest), text);
  }
  return text;
}

// The value compared with `text` a block at a time as it would be built,
// without building it.
bool EditBox::holds(std::string_view text) const {
  LineEndsOfValue ends(*document(), ends_);
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    if (b != document()->begin() && !skip_prefix(text, ends.next())) return false;
    const QString block = b.text();
    for (std::u16string_view rest = utf16_view(block);;) {
      const Utf8Match match = match_utf8(rest, text, QChar::LineSeparator);
      if (match.bytes == std::string_view::npos) return false;
      text.remove_prefix(match.bytes);
      rest.remove_prefix(match.units);
      if (rest.empty()) break;
      rest.remove_prefix(1);
      if (!skip_prefix(text, ends.next())) return false;
    }
  }
  return text.empty();
}

void EditBox::write(std::string_view text) {
  text = up_to_zero_byte(text);
  // Taken before the old text goes: refused, it leaves the box as it was.
  std::vector<char16_t> piece(std::min(text.size(), kPieceUnits) + 1);
  // The old text and its undo history go before the new text takes room.
  setPlainText(QString());
  ends_.clear();
  units_ = 0;
  try {
    fill(text, piece);
  } catch (...) {
    // Half a text would be a value that nobody wrote, and its room is
    // wanted by whatever reports the failure.
    setPlainText(QString());
    ends_.clear();
    units_ = 0;
    throw;
  }
  show_from_the_start();
}

// Converts `text` into the empty document a piece at a time, through
// `piece`, with no undo history, as one edit for the layout.
void EditBox::fill(std::string_view text, std::vector<char16_t>& piece) {
  QTextDocument* doc = document();
  doc->setUndoRedoEnabled(false);
  QTextCursor end(doc);
  end.beginEditBlock();
  try {
    QString handed;  // the piece as Qt takes it
    bool cr_held = false;
    while (!text.empty()) {
      const std::size_t held = cr_held ? 1 : 0;
      if (cr_held) piece[0] = u'\r';
      const Utf16Piece part = utf8_to_utf16_piece(text, piece.data() + held, piece.size() - held);
      text.remove_prefix(part.bytes_read);
      units_ += part.units_written;
      std::size_t n = held + part.units_written;
      cr_held = !text.empty() && n > 0 && piece[n - 1] == u'\r';
      if (cr_held) --n;
      handed.resize(static_cast<qsizetype>(n));
      n = group_lines(piece.data(), n, reinterpret_cast<char16_t*>(handed.data()), ends_);
      if (n == 0) continue;
      handed.resize(static_cast<qsizetype>(n));
      end.insertText(handed);
    }
  } catch (...) {
    end.endEditBlock();
    doc->setUndoRedoEnabled(true);
    throw;
  }
  end.endEditBlock();
  doc->setUndoRedoEnabled(true);
}

void EditBox::show_from_the_start() {
  // The layout learns a block's lines only when it lays the block out; told
  // ahead, the scroll bar spans every line from the start.  Every block but
  // the last holds kLinesPerBlock lines.
  const int last_lines = static_cast<int>(ends_.count() % kLinesPerBlock) + 1;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    b.setLineCount(b.next().isValid() ? static_cast<int>(kLinesPerBlock) : last_lines);
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  emit layout->documentSizeChanged(layout->documentSize());
  document()->setModified(false);
  moveCursor(QTextCursor::Start);
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

// The units of the value, exact below `bound`: each block break and each
// line separator stands for CR LF once the text is edited.  Characters and
// blocks alone may tell that a long text reaches the bound, and its line
// separators then go uncounted.
int EditBox::length(int bound) const {
  if (!document()->isModified()) return static_cast<int>(std::min<std::size_t>(units_, std::numeric_limits<int>::max()));
  const int at_least = document()->characterCount() - 1 + document()->blockCount() - 1;
  if (at_least >= bound) return at_least;
  int separators = 0;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) separators += line_separators(b);
  return at_least + separators;
}

// The units that the user may still put in place of the selection: those of
// the selection alone once the text reaches the limit.
int EditBox::room() const {
  if (max_typed_ <= 0) return std::numeric_limits<int>::max();
  const int now = length(max_typed_);
  return std::max(max_typed_, now) - now + units_of(textCursor().selectedText());
}

bool EditBox::room_for(const QString& typed) const { return units_of(typed) <= room(); }

void EditBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
    if (!room_for(QStringLiteral("\t"))) {
      QApplication::beep();
      return;
    }
    insertPlainText(QStringLiteral("\t"));
    return;
  }
  QString typed;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    typed = QStringLiteral("\r\n");
  else if (!event->text().isEmpty() && (event->text()[0].isPrint() || event->text()[0] == u'\t'))
    typed = event->text();
  if (!typed.isEmpty() && !room_for(typed)) {
    QApplication::beep();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void EditBox::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && !room_for(event->commitString())) {
    QApplication::beep();
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

// A paste or a drop: as much of the start of the text as fits.
void EditBox::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText() || room_for(source->text())) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  const QString fitting = fitting_start(source->text(), room());
  if (fitting.isEmpty()) {
    QApplication::beep();
    return;
  }
  QMimeData part;
  part.setText(fitting);
  QPlainTextEdit::insertFromMimeData(&part);
}
