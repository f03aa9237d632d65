// The kit's text controls.  Each keeps the exact text the program wrote and
// bounds only what the user types, never what the program writes.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QValidator>

// Refuses a user edit that would leave the box longer than the limit and
// longer than it was; so text the program wrote beyond the limit may still
// be shortened.
class TypingLimit : public QValidator {
 public:
  TypingLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
  State validate(QString& input, int& pos) const override;
  void set_length(int length) { length_ = length; }

 private:
  int limit_;
  int length_ = 0;  // the length before the edit under validation
};

class TextBox : public QLineEdit {
 public:
  TextBox(int max_typed, QWidget* parent);
  QString value() const { return text(); }
  void write(const QString& text);

 private:
  TypingLimit* limit_ = nullptr;
};

// A multi-line edit box whose value is the text as written, CR LF and all,
// until the user edits it; an edited text reads back with CR LF ending each
// line, as typed line breaks do.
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
  bool room_for(const QString& typed) const;

  int max_typed_;
  QString written_;
};
