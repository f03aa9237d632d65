// The main window, its controls, the value rules and the two actions, driven
// as a user would through Qt's test tools on the offscreen platform.
#include <algorithm>

#include "app/tournament_rating.h"
#include "platform/guarded_action.h"
#include "platform/window_kit.h"
#include "support/pgn_game.h"
#include "support/test_support.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

const char kForm[] = "Form_1";

std::string fixture(const char* name) { return std::string(FIXTURES_DIR) + "/" + name; }

QLineEdit* file_box() { return qobject_cast<QLineEdit*>(find_control(kForm, "oFilename")); }
QPlainTextEdit* editor() { return qobject_cast<QPlainTextEdit*>(find_control(kForm, "oEditor")); }
QPushButton* button(const char* name) { return qobject_cast<QPushButton*>(find_control(kForm, name)); }

void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }

// Answers the next open-file dialog once it is up and modal.  The answer
// must close the dialog; checks go after the click, since a failed check in
// here would leave the dialog open.
QPointer<QTimer> answer_dialog(std::function<void(QFileDialog*)> answer) {
  QPointer<QTimer> timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, qApp, [timer, answer] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      answer(dialog);
    }
  });
  timer->start(10);
  return timer;
}

struct SeenError {
  std::string text;
  std::string chain;
};
SeenError seen_error;
void record_error(const RunTimeException& e) { seen_error = {error_text(e.error()), e.call_chain()}; }

// A PGN file with `players` distinct players, one game each pair.
std::string many_players_pgn(int players) {
  std::string pgn;
  for (int i = 0; i + 1 < players; i += 2)
    pgn += pgn_game("Player " + std::to_string(i), "Player " + std::to_string(i + 1), "1-0", 2000, 1900);
  return pgn;
}

// Runs MAIN with a request to leave the message loop already queued, so it
// returns with the window shown.
void run_main_then(std::function<void()> inside_loop) {
  QTimer::singleShot(0, qApp, [inside_loop] {
    inside_loop();
    QCoreApplication::exit(0);  // quit() would close the windows as well
  });
  MAIN();
}

// Pastes `text` into the box at its caret, as the user would by `how`.
void paste_by(const QString& how, QLineEdit* box, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  if (how == "Ctrl+V") {
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  } else if (how == "Shift+Insert") {
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
  } else if (how == "context menu") {
    QContextMenuEvent open(QContextMenuEvent::Keyboard, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box, &open);
    QMenu* menu = box->findChild<QMenu*>();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    const auto paste = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
      return a->text().startsWith(QLineEdit::tr("&Paste"));
    });
    QVERIFY(paste != actions.end());
    (*paste)->trigger();
    menu->close();
  } else {
    // A drop reaches the widget that accepted the drag's entry.
    QMimeData data;
    data.setText(text);
    const QPoint caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QDragEnterEvent enter(caret, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(caret, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &drop);
    QVERIFY(drop.isAccepted());
  }
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { kit_defaults(); }
  void init();
  void cleanup();

  void window_matches_its_table();
  void controls_match_their_table_data();
  void controls_match_their_table();
  void tab_order_and_first_focus();
  void typing_limits_bound_typing_only_data();
  void typing_limits_bound_typing_only();
  void tab_leaves_the_editor();
  void paste_inserts_what_fits_data();
  void paste_inserts_what_fits();
  void cut_paste_is_one_undo_step_data();
  void cut_paste_is_one_undo_step();
  void value_write_rules();
  void edit_box_keeps_the_written_text();
  void edited_text_reads_with_cr_lf();
  void run_shows_the_report();
  void run_without_a_file_shows_empty_lists();
  void second_run_keeps_caret_and_scroll();
  void run_after_an_edit_replaces_the_text();
  void long_report_goes_in_whole();
  void browse_moves_the_current_directory();
  void browse_cancel_empties_the_box();
  void dialog_reads_and_writes_no_settings();
  void enter_and_esc_do_nothing();
  void run_error_reaches_the_handler();

 private:
  std::unique_ptr<ScratchDir> dir_;
};

void MainWindowTest::init() {
  dir_ = std::make_unique<ScratchDir>();
  run_main_then([] {});
  QVERIFY(find_window(kForm));
}

void MainWindowTest::cleanup() {
  delete find_window(kForm);
  set_error_handler(nullptr);
  dir_.reset();
}

void MainWindowTest::window_matches_its_table() {
  QWidget* form = find_window(kForm);
  QCOMPARE(form->windowTitle(), QString("velmora.exe 1.08"));
  QVERIFY(form->isVisible());
  // Offscreen windows have no frame: the client area is the outer size.
  QCOMPARE(form->frameGeometry(), QRect(90, 90, 800, 600));
  QCOMPARE(form->minimumSize(), form->maximumSize());
  const Qt::WindowFlags flags = form->windowFlags();
  QVERIFY(flags & Qt::WindowTitleHint);
  QVERIFY(flags & Qt::WindowSystemMenuHint);
  QVERIFY(flags & Qt::WindowMinimizeButtonHint);
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
  QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
  QCOMPARE(active_window(), form);
}

void MainWindowTest::controls_match_their_table_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("family");
  QTest::addColumn<int>("pixels");  // points * 96 / 72

  QTest::newRow("oFilename") << "oFilename" << QRect(10, 20, 710, 24) << "" << "Arial" << 12;
  QTest::newRow("oBrowse") << "oBrowse" << QRect(730, 20, 50, 25) << "PGN" << "Arial" << 12;
  QTest::newRow("oProcedi") << "oProcedi" << QRect(350, 60, 120, 50) << "Performance!" << "Arial" << 12;
  QTest::newRow("oEditor") << "oEditor" << QRect(10, 120, 770, 410) << "" << "courier" << 16;
}

void MainWindowTest::controls_match_their_table() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  QFETCH(QString, family);
  QFETCH(int, pixels);

  QWidget* control = find_control(kForm, name.toStdString());
  QVERIFY(control);
  QCOMPARE(control->geometry(), geometry);
  QVERIFY(control->isVisible());
  QVERIFY(control->isEnabled());
  QVERIFY(control->focusPolicy() & Qt::TabFocus);
  const QFont font = control->font();
  QCOMPARE(font.family(), family);
  QCOMPARE(font.pixelSize(), pixels);
  QCOMPARE(font.weight(), QFont::Normal);
  QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
  if (auto* b = qobject_cast<QPushButton*>(control)) QCOMPARE(b->text(), caption);
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    QVERIFY(line->hasFrame());
    QVERIFY(!line->isReadOnly());
    QVERIFY(line->text().isEmpty());
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    QVERIFY(QFontInfo(font).fixedPitch());
    QCOMPARE(edit->frameShadow(), QFrame::Sunken);
    QVERIFY(!edit->isReadOnly());
    QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(0, 0, 0));
    QVERIFY(edit->toPlainText().isEmpty());
  }
}

void MainWindowTest::tab_order_and_first_focus() {
  QWidget* form = find_window(kForm);
  QCOMPARE(form->focusWidget(), file_box());
  QStringList order;
  for (QWidget* w = form->nextInFocusChain(); w != form; w = w->nextInFocusChain())
    if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
  QCOMPARE(order, QStringList({"oFilename", "oBrowse", "oProcedi", "oEditor"}));
}

void MainWindowTest::typing_limits_bound_typing_only_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("limit");
  QTest::newRow("oFilename") << "oFilename" << 255;
  QTest::newRow("oEditor") << "oEditor" << 64000;
}

void MainWindowTest::typing_limits_bound_typing_only() {
  QFETCH(QString, name);
  QFETCH(int, limit);
  const std::string control = name.toStdString();
  QWidget* box = find_control(kForm, control);

  // The program's text goes in whole, and typing cannot make it longer...
  const std::string longer(limit + 40, 'x');
  set_value(kForm, control, longer);
  QCOMPARE(get_value(kForm, control), longer);
  QTest::keyClick(box, Qt::Key_Y);
  QCOMPARE(get_value(kForm, control), longer);
  // ...but it can make it shorter.
  QTest::keyClick(box, Qt::Key_Delete);
  QCOMPARE(get_value(kForm, control).size(), longer.size() - 1);
  // Undone, the shortening brings back the whole text.
  QVERIFY(QMetaObject::invokeMethod(box, "undo"));
  QCOMPARE(get_value(kForm, control), longer);

  // Below the limit the user types up to it and no further.
  set_value(kForm, control, std::string(limit - 1, 'x'));
  QTest::keyClicks(box, "ab");
  QCOMPARE(get_value(kForm, control), std::string(limit - 1, 'x').insert(0, 1, 'a'));
}

void MainWindowTest::tab_leaves_the_editor() {
  const std::string report = "one\r\ntwo\r\n";
  set_value(kForm, "oEditor", report);
  for (auto [modifiers, next] : {std::pair{Qt::NoModifier, "oFilename"}, std::pair{Qt::ShiftModifier, "oProcedi"}}) {
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_Tab, modifiers);
    QCOMPARE(QApplication::focusWidget(), find_control(kForm, next));
    QCOMPARE(get_value(kForm, "oEditor"), report);
  }
  // Ctrl+Tab types a tab, in place of the selection as any typing.
  editor()->setFocus();
  QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(editor(), Qt::Key_Tab, Qt::ControlModifier);
  QCOMPARE(QApplication::focusWidget(), editor());
  QCOMPARE(get_value(kForm, "oEditor"), "\t");
}

void MainWindowTest::paste_inserts_what_fits_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("written");  // the length of the program's text, all 'x'
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("inserted");  // what the paste puts before the text

  const QString twenty = "abcdefghijklmnopqrst";
  QTest::newRow("oFilename below") << "oFilename" << 250 << twenty << "abcde";
  QTest::newRow("oFilename full") << "oFilename" << 255 << twenty << "";
  QTest::newRow("oFilename written past") << "oFilename" << 300 << twenty << "";
  QTest::newRow("oFilename all fits") << "oFilename" << 235 << twenty << twenty;
  // Line breaks take two of the 64000, as CR LF in the value.
  QTest::newRow("oEditor below") << "oEditor" << 63990 << "ab\r\ncd\nefghij" << "ab\r\ncd\r\nef";
  QTest::newRow("oEditor full") << "oEditor" << 64000 << twenty << "";
  QTest::newRow("oEditor written past") << "oEditor" << 64100 << twenty << "";
}

void MainWindowTest::paste_inserts_what_fits() {
  QFETCH(QString, name);
  QFETCH(int, written);
  QFETCH(QString, pasted);
  QFETCH(QString, inserted);
  const std::string control = name.toStdString();

  const std::string text(written, 'x');
  set_value(kForm, control, text);
  QCOMPARE(get_value(kForm, control), text);  // the program's text goes in whole
  QGuiApplication::clipboard()->setText(pasted);
  QTest::keyClick(find_control(kForm, control), Qt::Key_V, Qt::ControlModifier);  // the caret is at the start
  QCOMPARE(get_value(kForm, control), inserted.toStdString() + text);
}

void MainWindowTest::cut_paste_is_one_undo_step_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("selected");  // the characters selected before the caret
  for (const char* how : {"Ctrl+V", "Shift+Insert", "context menu", "drop"}) QTest::newRow(how) << how << 0;
  QTest::newRow("Ctrl+V over a selection") << "Ctrl+V" << 2;
}

void MainWindowTest::cut_paste_is_one_undo_step() {
  QFETCH(QString, how);
  QFETCH(int, selected);
  QLineEdit* box = file_box();
  const std::string written(241, 'x'), shortened(240, 'x');
  set_value(kForm, "oFilename", written);
  QTest::keyClick(box, Qt::Key_End);
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClicks(box, "typed");
  for (int i = 0; i < selected; ++i) QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);

  // Of twenty characters, ten fit below the 255, and as many more as are
  // selected.
  const std::string pasted = "0123456789ABCDEFGHIJ";
  paste_by(how, box, QString::fromStdString(pasted));
  if (QTest::currentTestFailed()) return;
  QCOMPARE(get_value(kForm, "oFilename"), shortened + std::string("typed", 5 - selected) + pasted.substr(0, 10 + selected));
  // Undo takes back the paste alone, and the steps before it remain.
  box->undo();
  QCOMPARE(get_value(kForm, "oFilename"), shortened + "typed");
  box->undo();
  QCOMPARE(get_value(kForm, "oFilename"), shortened);
  box->undo();
  QCOMPARE(get_value(kForm, "oFilename"), written);
}

void MainWindowTest::value_write_rules() {
  QLineEdit* box = file_box();
  set_value(kForm, "oFilename", "games.pgn  ");
  QCOMPARE(get_value(kForm, "oFilename"), "games.pgn");
  QCOMPARE(box->cursorPosition(), 0);

  // Equal text: nothing happens, the caret stays.
  box->setCursorPosition(4);
  set_value(kForm, "oFilename", "games.pgn");
  QCOMPARE(box->cursorPosition(), 4);
  // Equal but for the trailing blank: replaced, caret back at the start.
  set_value(kForm, "oFilename", "games.pgn ");
  QCOMPARE(box->cursorPosition(), 0);

  struct Case {
    std::string written, read;
  } const cases[] = {
      {"  a b \t  ", "  a b \t"},               // only blanks go, and only at the end
      {"a\r\n  ", "a\r\n"},                      // CR and LF stay
      {std::string("ab\0cd", 5), "ab"},          // the text ends at a zero byte
      {"Pe\xE9rez", "Pe\trez"},                  // not UTF-8: the window's conversion
      {"\xF0\xA0\xAE\xB7\xE7\x94\xB0", "\xF0\xA0\xAE\xB7\xE7\x94\xB0"},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    set_value(kForm, "oFilename", c.written);
    QCOMPARE(get_value(kForm, "oFilename"), c.read);
    set_value(kForm, "oEditor", c.written);
    QCOMPARE(get_value(kForm, "oEditor"), c.read);
  }
}

void MainWindowTest::edit_box_keeps_the_written_text() {
  // The document turns every kind of line end into a block break; the value
  // still reads back as written.
  const std::string text = "one\r\ntwo\nthree\rfour\r\n\r\n";
  set_value(kForm, "oEditor", text);
  QCOMPARE(get_value(kForm, "oEditor"), text);
  QCOMPARE(editor()->textCursor().position(), 0);
  QCOMPARE(editor()->verticalScrollBar()->value(), 0);
}

void MainWindowTest::edited_text_reads_with_cr_lf() {
  set_value(kForm, "oEditor", "ab\r\ncd\r\n");
  QTest::keyClick(editor(), Qt::Key_X);
  QCOMPARE(get_value(kForm, "oEditor"), "xab\r\ncd\r\n");
  QTest::keyClick(editor(), Qt::Key_Return);
  QCOMPARE(get_value(kForm, "oEditor"), "x\r\nab\r\ncd\r\n");
  // Undone to the written state, the written text is the value again.
  editor()->undo();
  editor()->undo();
  QVERIFY(!editor()->document()->isModified());
  QCOMPARE(get_value(kForm, "oEditor"), "ab\r\ncd\r\n");
}

void MainWindowTest::run_shows_the_report() {
  set_value(kForm, "oFilename", fixture("window_club.pgn"));
  click("oProcedi");
  const std::string expected = read_file(fixture("window_club_report.txt"));
  QCOMPARE(get_value(kForm, "oEditor"), expected);
  QCOMPARE(get_value(kForm, "oEditor"), performance_report(fixture("window_club.pgn")));
  QVERIFY(std::filesystem::exists(dir_->file("temp.txt")));
  QCOMPARE(editor()->textCursor().position(), 0);
  QCOMPARE(get_value(kForm, "oFilename"), fixture("window_club.pgn"));
}

void MainWindowTest::run_without_a_file_shows_empty_lists() {
  for (const char* name : {"", "no such file.pgn"}) {
    set_value(kForm, "oFilename", name);
    click("oProcedi");
    QCOMPARE(get_value(kForm, "oEditor"), performance_report(""));
  }
  QVERIFY(get_value(kForm, "oEditor").find("Elenco in ORDINE DI INCREMENTO/DECREMENTO") != std::string::npos);
}

void MainWindowTest::second_run_keeps_caret_and_scroll() {
  set_value(kForm, "oFilename", fixture("window_club.pgn"));
  click("oProcedi");
  QTextCursor caret = editor()->textCursor();
  caret.setPosition(200);
  editor()->setTextCursor(caret);
  QScrollBar* bar = editor()->verticalScrollBar();
  QVERIFY(bar->maximum() > 3);
  bar->setValue(3);

  click("oProcedi");
  QCOMPARE(editor()->textCursor().position(), 200);
  QCOMPARE(bar->value(), 3);
  QCOMPARE(get_value(kForm, "oEditor"), read_file(fixture("window_club_report.txt")));
}

void MainWindowTest::run_after_an_edit_replaces_the_text() {
  set_value(kForm, "oFilename", fixture("window_club.pgn"));
  click("oProcedi");
  editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor(), "note");
  editor()->verticalScrollBar()->setValue(3);

  click("oProcedi");
  QCOMPARE(get_value(kForm, "oEditor"), read_file(fixture("window_club_report.txt")));
  QCOMPARE(editor()->textCursor().position(), 0);
  QCOMPARE(editor()->verticalScrollBar()->value(), 0);
}

void MainWindowTest::long_report_goes_in_whole() {
  write_file(dir_->file("many.pgn"), many_players_pgn(1000));
  set_value(kForm, "oFilename", "many.pgn");
  click("oProcedi");
  const std::string report = get_value(kForm, "oEditor");
  QVERIFY(report.size() > 64000 * 3);
  QCOMPARE(report, performance_report("many.pgn"));
  // Shown in blocks of many lines, and still the scroll bar spans every line
  // before any of them is laid out.
  const int lines = static_cast<int>(std::count(report.begin(), report.end(), '\n')) + 1;
  QCOMPARE(editor()->document()->lineCount(), lines);
  QVERIFY(editor()->verticalScrollBar()->maximum() > lines - 40);
}

void MainWindowTest::browse_moves_the_current_directory() {
  // A folder elsewhere, deep enough that the path passes 255 characters.
  ScratchDir other(false);
  const std::string folder = other.path() + "/" + std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(50, 'f');
  std::filesystem::create_directories(folder);
  const std::string chosen = folder + "/club.pgn";
  std::filesystem::copy_file(fixture("window_club.pgn"), chosen);
  QVERIFY(chosen.size() > 255);

  QString title, directory;
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  QPointer<QTimer> timer = answer_dialog([&](QFileDialog* dialog) {
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    directory = dialog->directory().absolutePath();
    mode = dialog->fileMode();
    // Typed into the name field, as a user would: selectFile() leaves that
    // field alone while it has the focus, and the dialog then has no file.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(chosen));
    static_cast<QDialog*>(dialog)->accept();  // protected in QFileDialog
  });
  click("oBrowse");
  delete timer;

  QCOMPARE(title, QString("Browse for a PGN"));
  QCOMPARE(filters, QStringList({"All pgn (*.pgn)"}));
  QCOMPARE(directory, QString::fromStdString(dir_->path()));
  QCOMPARE(mode, QFileDialog::ExistingFile);
  QCOMPARE(get_value(kForm, "oFilename"), chosen);
  QCOMPARE(QDir::currentPath(), QString::fromStdString(folder));

  click("oProcedi");
  QVERIFY(std::filesystem::exists(folder + "/temp.txt"));
  QVERIFY(!std::filesystem::exists(dir_->file("temp.txt")));
  QCOMPARE(get_value(kForm, "oEditor"), read_file(fixture("window_club_report.txt")));
}

void MainWindowTest::browse_cancel_empties_the_box() {
  for (const char* before : {"games.pgn", ""}) {
    set_value(kForm, "oFilename", before);
    QPointer<QTimer> timer = answer_dialog([](QFileDialog* dialog) { dialog->reject(); });
    click("oBrowse");
    delete timer;
    QCOMPARE(get_value(kForm, "oFilename"), "");
    QCOMPARE(QDir::currentPath(), QString::fromStdString(dir_->path()));
  }
}

void MainWindowTest::dialog_reads_and_writes_no_settings() {
  // Qt's widgets left settings in the user's folder, as in an earlier run
  // with a dialog that kept its history: the dialog reads none of them.
  ScratchDir config(false), visited(false);
  const QString folder = QString::fromStdString(visited.path());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.path()));
  {
    QSettings earlier(QSettings::UserScope, "QtProject");
    earlier.beginGroup("FileDialog");
    earlier.setValue("history", QStringList{QUrl::fromLocalFile(folder).toString()});
    earlier.setValue("lastVisited", QUrl::fromLocalFile(folder).toString());
    earlier.setValue("shortcuts", QStringList{QUrl::fromLocalFile(folder).toString()});
  }
  const std::string settings_file = config.file("QtProject.conf");
  const std::string earlier_settings = read_file(settings_file);
  QVERIFY(earlier_settings.find(visited.path()) != std::string::npos);
  kit_defaults();

  QStringList history;
  QList<QUrl> sidebar;
  for (int i = 0; i < 2; ++i) {
    QPointer<QTimer> timer = answer_dialog([&](QFileDialog* dialog) {
      history += dialog->history();
      sidebar += dialog->sidebarUrls();
      dialog->setDirectory(folder);  // visited, then cancelled
      dialog->reject();
    });
    click("oBrowse");
    delete timer;
  }
  QVERIFY2(!history.contains(folder), qPrintable(history.join(", ")));
  QVERIFY(!sidebar.contains(QUrl::fromLocalFile(folder)));
  QCOMPARE(read_file(settings_file), earlier_settings);
  QCOMPARE(static_cast<int>(std::distance(std::filesystem::directory_iterator(config.path()), {})), 1);
}

void MainWindowTest::enter_and_esc_do_nothing() {
  set_value(kForm, "oFilename", fixture("window_club.pgn"));
  QTest::keyClick(file_box(), Qt::Key_Return);
  QTest::keyClick(file_box(), Qt::Key_Escape);
  QTest::keyClick(editor(), Qt::Key_Escape);
  QCOMPARE(get_value(kForm, "oEditor"), "");
  QVERIFY(!std::filesystem::exists(dir_->file("temp.txt")));
  QVERIFY(find_window(kForm) && find_window(kForm)->isVisible());
}

void MainWindowTest::run_error_reaches_the_handler() {
  // temp.txt cannot be created where a folder of that name stands.
  std::filesystem::create_directory(dir_->file("temp.txt"));
  set_error_handler(record_error);
  seen_error = {};
  delete find_window(kForm);
  run_main_then([] { click("oProcedi"); });

  QCOMPARE(seen_error.text.rfind("Error TERM/2015  Create error: temp.txt", 0), 0u);
  const std::size_t procedi = seen_error.chain.find("Called from PROCEDI(");
  const std::size_t action = seen_error.chain.find("Called from (b)MAIN(");
  const std::size_t main = seen_error.chain.find("Called from MAIN(");
  QVERIFY(procedi != std::string::npos);
  QVERIFY(procedi < action && action < main);
  QCOMPARE(get_value(kForm, "oEditor"), "");
}

QTEST_MAIN(MainWindowTest)
#include "main_window_qtest.moc"
