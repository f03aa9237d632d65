// The kit's edit box on Qt's offscreen platform: a write and the equality
// rule that may leave the box untouched, the value read back for any bytes,
// and the text written a piece at a time.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <string>

#include "platform/kit_controls.h"
#include "platform/text_conversion.h"
#include "platform/window_kit.h"

namespace {

const char kWindow[] = "EditBoxTest";
const char kBox[] = "oEditor";

QPlainTextEdit* box() { return qobject_cast<QPlainTextEdit*>(find_control(kWindow, kBox)); }

// The value that a text reads back as once written: less its trailing
// blanks, by the window's conversion there and back, each whole.
std::string read_back(const std::string& text) {
  return from_qstring(to_qstring(text.substr(0, text.find_last_not_of(' ') + 1)));
}

// The lines that a written text shows: one more than its line ends, a CR LF
// being one.
int lines_of(const std::string& text) {
  const QString units = to_qstring(text.substr(0, text.find_last_not_of(' ') + 1));
  int lines = 1;
  for (qsizetype i = 0; i < units.size(); ++i) {
    const char16_t u = units[i].unicode();
    if (u == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;
    lines += u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
  }
  return lines;
}

// Lines of 53 bytes as the report's are, some of them not ASCII, long
// enough to pass through several pieces of the write and to scroll.
std::string report_like(int lines, const char* line_end = "\r\n") {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const std::string name = i % 7 == 3 ? "Kova\xC4\x8D" "evi\xC4\x87, Ana " : "Rossi, Mario   ";
    text += " " + name + std::to_string(100000 + i) + std::string(29, ' ').replace(4, 4, "2104") + line_end;
  }
  return text;
}

// What the box looks like from outside: enough to tell a write that left
// it untouched from one that replaced its text.
struct Seen {
  int revision, caret, vertical, horizontal;
  bool operator==(const Seen&) const = default;
};
Seen seen() {
  return {box()->document()->revision(), box()->textCursor().position(), box()->verticalScrollBar()->value(),
          box()->horizontalScrollBar()->value()};
}

// Moves the caret and both scroll bars away from the start, as far as the
// text allows.
void move_away() {
  QTextCursor caret = box()->textCursor();
  caret.setPosition(std::min(200, box()->document()->characterCount() - 1));
  box()->setTextCursor(caret);
  box()->verticalScrollBar()->setValue(3);
  box()->horizontalScrollBar()->setValue(5);
}

// What was written shows from its first line, the caret at the start, with
// nothing to undo.
void check_written(const std::string& value) {
  QCOMPARE(get_value(kWindow, kBox), value);
  QCOMPARE(box()->textCursor().position(), 0);
  QCOMPARE(box()->verticalScrollBar()->value(), 0);
  QCOMPARE(box()->horizontalScrollBar()->value(), 0);
  QVERIFY(!box()->document()->isModified());
  QVERIFY(!box()->document()->isUndoAvailable());
}

// Writes `text`: an equal write leaves the box as it was, reading `value`;
// any other shows the text as written.
void write_and_check(const std::string& text, bool untouched, const std::string& value) {
  const Seen before_write = seen();
  set_value(kWindow, kBox, text);
  if (untouched) {
    QCOMPARE(seen(), before_write);
    QCOMPARE(get_value(kWindow, kBox), value);
  } else {
    check_written(read_back(text));
  }
}

// An edit by the user that leaves the length as it is, so that it passes
// the typing limit: the character at the caret typed over by `typed`.
void type_over(QChar typed) {
  QTest::keyClick(box(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClicks(box(), QString(typed));
  QVERIFY(box()->document()->isModified());
}

// Before the write: nothing, a text written, or a text written and then
// edited to another value, or to the same.
enum class Before { nothing, written, edited, edited_back };

}  // namespace

Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(std::string)

class EditBoxTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { kit_defaults(); }
  void init();
  void cleanup() { delete find_window(kWindow); }

  void write_data();
  void write();
  void equality_rule_on_odd_bytes_data();
  void equality_rule_on_odd_bytes();
  void every_unit_reads_back();
  void lines_are_counted_ahead();
  void undone_edits_read_as_written();
};

void EditBoxTest::init() {
  define_window({.name = kWindow, .caption = "edit box", .x = 0, .y = 0, .width = 600, .height = 400});
  define_editbox({.window = kWindow, .name = kBox, .x = 10, .y = 10, .width = 400, .height = 200, .max_typed = 64000,
                  .font = {}, .text_rgb = 0});
  box()->setLineWrapMode(QPlainTextEdit::NoWrap);
  find_window(kWindow)->show();
  QVERIFY(QTest::qWaitForWindowExposed(find_window(kWindow)));
}

void EditBoxTest::write_data() {
  QTest::addColumn<Before>("before");
  QTest::addColumn<std::string>("first");   // written before, unless before is nothing
  QTest::addColumn<std::string>("second");  // then written
  QTest::addColumn<bool>("untouched");

  const std::string report = report_like(5000), lf = report_like(5000, "\n");
  std::string last_byte = report;
  last_byte.back() = '\r';
  QTest::newRow("into an empty box") << Before::nothing << std::string() << report << false;
  QTest::newRow("the same text, unedited") << Before::written << report << report << true;
  QTest::newRow("the same text after an edit") << Before::edited << report << report << false;
  // An edit that leaves the same value: the box is untouched.
  QTest::newRow("the same text after an edit back to it") << Before::edited_back << report << report << true;
  // Edited, a text reads with CR LF: an LF text is then another text.
  QTest::newRow("LF lines after an edit back to them") << Before::edited_back << lf << lf << false;
  QTest::newRow("a text that differs in its last byte") << Before::written << report << last_byte << false;
  QTest::newRow("the same text and a blank") << Before::written << report << report + " " << false;
  QTest::newRow("a shorter text") << Before::written << report << report.substr(0, report.size() - 2) << false;
}

void EditBoxTest::write() {
  QFETCH(Before, before);
  QFETCH(std::string, first);
  QFETCH(std::string, second);
  QFETCH(bool, untouched);

  if (before != Before::nothing) {
    set_value(kWindow, kBox, first);
    check_written(first);
    move_away();
    QVERIFY(box()->verticalScrollBar()->value() == 3 && box()->textCursor().position() == 200);
  }
  if (before == Before::edited || before == Before::edited_back) {
    const QChar at_caret = box()->document()->characterAt(box()->textCursor().position());
    type_over(before == Before::edited ? QChar(u'x') : at_caret);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(get_value(kWindow, kBox) == first, before == Before::edited_back && first.find('\n') == first.find("\r\n") + 1);
  }
  write_and_check(second, untouched, second);
}

void EditBoxTest::equality_rule_on_odd_bytes_data() {
  QTest::addColumn<std::string>("written");
  QTest::addColumn<std::string>("value");  // what it reads back as
  QTest::addColumn<std::string>("candidate");
  QTest::addColumn<bool>("untouched");

  const auto row = [](const char* what, std::string written, std::string value, std::string candidate,
                      bool untouched) {
    QTest::newRow(what) << written << value << candidate << untouched;
  };
  const std::string zero(1, '\0');
  row("not UTF-8 as written", "Pe\xE9rez\r\n", "Pe\trez\r\n", "Pe\xE9rez\r\n", false);
  row("not UTF-8 as read back", "Pe\xE9rez\r\n", "Pe\trez\r\n", "Pe\trez\r\n", true);
  row("a stray continuation byte", "a\x80", "a\xC2\x80", "a\xC2\x80", true);
  row("FE and FF as written", "\xFE\xFF", "\xC3\xBE\xC3\xBF", "\xFE\xFF", false);
  row("FE and FF as read back", "\xFE\xFF", "\xC3\xBE\xC3\xBF", "\xC3\xBE\xC3\xBF", true);
  row("an overlong form", "a\xC1\x81", "aA", "aA", true);
  row("an overlong form as written", "a\xC1\x81", "aA", "a\xC1\x81", false);
  // An overlong zero is a zero unit, which reads back as a zero byte; a text
  // with that byte is the value, though written it would end there.
  row("an overlong zero", "a\xC0\x80" "b", "a" + zero + "b", "a" + zero + "b", true);
  row("an overlong zero, cut", "a\xC0\x80" "b", "a" + zero + "b", "a", false);
  row("surrogates encoded in a pair", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80",
      false);
  row("surrogates encoded in a pair, read back", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80",
      "\xF0\x9F\x98\x80", true);
  row("a lone surrogate", "\xED\xA0\xBD" "a", "\xED\xA0\xBD" "a", "\xED\xA0\xBD" "a", true);
  row("a four-byte sequence", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true);
  row("a zero byte ends the text", "ab" + zero + "cd", "ab", "ab" + zero + "cd", false);
  row("a zero byte, the value", "ab" + zero + "cd", "ab", "ab", true);
  row("trailing blanks as written", "ab  ", "ab", "ab  ", false);
  row("trailing blanks, the value", "ab  ", "ab", "ab", true);
  row("a sequence open at the end", "ab\xE2\x82", "ab", "ab", true);
  row("a blank before a sequence open at the end", "a \xE2", "a ", "a ", true);
  row("a sequence open at the end, as written", "ab\xE2\x82", "ab", "ab\xE2\x82", false);
  const std::string all_ends = "a\rb\nc\r\nd\xE2\x80\xA8" "e\xE2\x80\xA9" "f\xEF\xB7\x90" "g\xEF\xB7\x91" "h\n\r";
  row("every kind of line end", all_ends, all_ends, all_ends, true);
  std::string one_end_other = all_ends;
  one_end_other.replace(1, 1, "\r\n");
  row("a lone CR against CR LF", all_ends, all_ends, one_end_other, false);
  row("CR LF against a lone CR", one_end_other, one_end_other, all_ends, false);
  // Around the end of a piece of the write: a CR LF, a lone CR, a surrogate
  // pair and a sequence cut by it.
  const struct {
    const char* what;
    std::string bytes;
  } tails[] = {{"CR LF", "\r\n"}, {"a lone CR", "\rz"}, {"a CR at the end", "\r"},
               {"a surrogate pair", "\xF0\x9F\x98\x80"}, {"three bytes", "\xE2\x82\xAC"}};
  for (std::size_t back : {0, 1, 2, 3}) {
    for (const auto& tail : tails) {
      const std::string text = std::string(EditBox::kPieceUnits - back, 'x') + tail.bytes + "end";
      QTest::addRow("%s, %zu before a piece's end", tail.what, back) << text << text << text << true;
    }
  }
}

void EditBoxTest::equality_rule_on_odd_bytes() {
  QFETCH(std::string, written);
  QFETCH(std::string, value);
  QFETCH(std::string, candidate);
  QFETCH(bool, untouched);
  QCOMPARE(read_back(written), value);
  QCOMPARE(untouched, candidate == value);

  set_value(kWindow, kBox, written);
  check_written(value);
  QCOMPARE(box()->document()->lineCount(), lines_of(written));
  move_away();
  write_and_check(candidate, untouched, value);
}

// Every unit goes into the document and comes back: as written while the
// box is not edited, and with CR LF for each line end once it is.
void EditBoxTest::every_unit_reads_back() {
  std::string text = "\xC0\x80";  // the zero unit
  for (char32_t u = 1; u <= 0xFFFF; ++u) {
    if (u < 0x80) {
      text += static_cast<char>(u);
    } else if (u < 0x800) {
      text += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
    } else {
      text += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
               static_cast<char>(0x80 | (u & 0x3F))};
    }
  }
  text += "\xF4\x8F\xBF\xBF";
  set_value(kWindow, kBox, text);
  check_written(read_back(text));

  // The zero unit typed over.
  const QString units = to_qstring(text);
  QString edited = "x";
  for (qsizetype i = 1; i < units.size(); ++i) {
    const char16_t u = units[i].unicode();
    if (u == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;
    const bool line_end = u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
    edited += line_end ? QStringLiteral("\r\n") : QString(units[i]);
  }
  type_over(u'x');
  QCOMPARE(get_value(kWindow, kBox), from_qstring(edited));
}

// The scroll bar spans every line before any block is laid out, whatever
// ends the lines.
void EditBoxTest::lines_are_counted_ahead() {
  std::string text;
  const char* ends[] = {"\r\n", "\n", "\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xB7\x90", "\xEF\xB7\x91"};
  for (int line = 0; line < 1000; ++line) text += "line " + std::to_string(line) + ends[line % 7];
  set_value(kWindow, kBox, text);
  QCOMPARE(box()->document()->lineCount(), 1001);
  QCOMPARE(box()->document()->blockCount(), 1000 / static_cast<int>(kLinesPerBlock) + 1);
  QVERIFY(box()->verticalScrollBar()->maximum() > 1000 - 40);
  QCOMPARE(get_value(kWindow, kBox), text);
}

void EditBoxTest::undone_edits_read_as_written() {
  const std::string text = "a\nb\rc\r\n";
  set_value(kWindow, kBox, text);
  QTest::keyClick(box(), Qt::Key_X);
  QCOMPARE(get_value(kWindow, kBox), "xa\r\nb\r\nc\r\n");
  box()->undo();
  QVERIFY(!box()->document()->isModified());
  QCOMPARE(get_value(kWindow, kBox), text);
  const Seen before_write = seen();
  set_value(kWindow, kBox, text);
  QCOMPARE(seen(), before_write);
}

QTEST_MAIN(EditBoxTest)
#include "edit_box_qtest.moc"
