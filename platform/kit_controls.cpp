// The kit's text box and edit box: their values as written, their typing
// limits, and the edit box's report shown in blocks of lines.
#include "platform/kit_controls.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <algorithm>
#include <limits>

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

// Qt's document costs about as much per block as the whole performance run
// spends per report row, so a report of tens of thousands of rows is shown
// in blocks of this many lines, joined by line separators that show as line
// breaks all the same.
constexpr int kLinesPerBlock = 32;

// `text` with its line ends (CR LF, LF or CR) made line separators, and
// every kLinesPerBlock-th a block break.
QString grouped_lines(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  int lines = 0;
  const QChar* c = text.constData();
  const QChar* end = c + text.size();
  for (; c < end; ++c) {
    if (*c != u'\r' && *c != u'\n') {
      shown += *c;
      continue;
    }
    if (*c == u'\r' && c + 1 < end && c[1] == u'\n') ++c;
    shown += ++lines % kLinesPerBlock == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
  }
  return shown;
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

QString EditBox::value() const {
  // The document turns CR LF, LF and CR alike into line breaks; while the
  // user has not changed it, the written text is the exact value.
  if (!document()->isModified()) return written_;
  QString text;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    if (b != document()->begin()) text += QStringLiteral("\r\n");
    text += b.text();
  }
  text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return text;
}

void EditBox::write(const QString& text) {
  written_ = text;
  setPlainText(grouped_lines(text));
  // The layout learns a block's lines only when it lays the block out; told
  // ahead, the scroll bar spans every line from the start.
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) b.setLineCount(1 + line_separators(b));
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  emit layout->documentSizeChanged(layout->documentSize());
  document()->setModified(false);
  moveCursor(QTextCursor::Start);
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

int EditBox::length() const {
  if (!document()->isModified()) return static_cast<int>(written_.size());
  // Each block break and each line separator stands for CR LF.
  int separators = 0;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) separators += line_separators(b);
  return document()->characterCount() - 1 + document()->blockCount() - 1 + separators;
}

// The units that the user may still put in place of the selection.
int EditBox::room() const {
  if (max_typed_ <= 0) return std::numeric_limits<int>::max();
  const int now = length();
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
