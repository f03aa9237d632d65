// The kit's text controls.  Each gives back the exact text the program wrote
// and bounds only what the user types, never what the program writes.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QValidator>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line_ends.h"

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
//
// A report may run to hundreds of megabytes, and the box keeps no copy of
// it beside Qt's document: the text goes into the document a piece at a
// time, and what the document cannot tell back, the kinds of the line ends,
// stays in a record of its own.  Values pass in and out as UTF-8.
class EditBox : public QPlainTextEdit {
 public:
  // The units that a write converts at a time.
  static constexpr std::size_t kPieceUnits = std::size_t{1} << 16;

  EditBox(int max_typed, QWidget* parent);
  std::string value() const;
  // Whether `text` equals the value byte for byte; no copy of the value is
  // made.
  bool holds(std::string_view text) const;
  // The whole text becomes `text`, shown from the first line, the caret at
  // the start and no undo history.
  void write(std::string_view text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void fill(std::string_view text, std::vector<char16_t>& piece);
  void show_from_the_start();
  int length(int bound) const;
  int room() const;
  bool room_for(const QString& typed) const;

  int max_typed_;
  LineEndRecord ends_;  // of the written text, good while the document is unmodified
  std::size_t units_ = 0;  // of the written text
};
