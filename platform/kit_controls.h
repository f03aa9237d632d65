// The kit's text controls.  Each keeps the exact text the program wrote and
// bounds only what the user types, never what the program writes.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QValidator>

// Bounds a user edit to the limit, or to the length before the edit where
// the program wrote more: an insertion that would pass it keeps as much of
// its start as fits, and one of which nothing fits is refused.  So text the
// program wrote beyond the limit may still be shortened, never lengthened.
// Qt resets the undo history when a validator rewrites the text, so the
// text box cuts pastes itself; what is left to the cut here is rarer, such
// as an input method's long commit.
class TypingLimit : public QValidator {
 public:
  TypingLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
  State validate(QString& input, int& pos) const override;
  void set_previous(const QString& text) { previous_ = text; }

 private:
  int limit_;
  QString previous_;  // the text before the edit under validation
};

// A single-line text box.  A paste that passes the typing limit, by the
// keys, the context menu, the middle button or a drop, puts in the start
// of its text that fits, as an edit of its own that undo takes back: the
// validator's cut of it would make Qt reset the box's undo history.
class TextBox : public QLineEdit {
 public:
  TextBox(int max_typed, QWidget* parent);
  QString value() const { return text(); }
  void write(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  int room() const;
  bool paste_cut(const QString& pasted);
  void end_undo_step();

  int max_typed_;
  TypingLimit* limit_ = nullptr;
};

// A multi-line edit box whose value is the text as written, CR LF and all,
// until the user edits it; an edited text reads back with CR LF ending each
// line, as typed line breaks do.  Tab and Shift+Tab move the focus, Ctrl+Tab
// types a tab.
class EditBox : public QPlainTextEdit {
 public:
  EditBox(int max_typed, QWidget* parent);
  QString value() const;
  void write(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  int length() const;
  int room() const;
  bool room_for(const QString& typed) const;

  int max_typed_;
  QString written_;
};
