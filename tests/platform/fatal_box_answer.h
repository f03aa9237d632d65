// Helpers for the tests of the fatal error path: a stand-in user who answers
// its message box, and the checks of what ErrorLog.Htm holds.
#pragma once

#include <cstdio>
#include <regex>
#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/call_chain.h"

// The application object that a test needs for a window or a message box.
inline QApplication& test_application() {
  static int argc = 1;
  static char name[] = "unit_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
  return *static_cast<QApplication*>(QCoreApplication::instance());
}

// What the box showed, one field after the other, with CR and LF made
// visible so that a death test can match it on one line.
inline std::string describe_box(const QMessageBox& box) {
  std::string text;
  for (QChar c : box.text()) {
    if (c == u'\r') text += "<CR>";
    else if (c == u'\n') text += "<LF>";
    else text += QString(c).toStdString();
  }
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  return "[title=" + box.windowTitle().toStdString() +
         "][icon=" + std::to_string(int(box.icon())) +
         "][buttons=" + std::to_string(box.buttons().size()) + (ok ? " ok" : "") +
         "][modal=" + std::to_string(int(box.windowModality())) +
         "][owner=" + (box.parentWidget() ? box.parentWidget()->objectName().toStdString() : "none") +
         "][text=" + text + "]";
}

// Waits for a message box to appear, hands it to `inspect`, then clicks OK as
// the user would.  The test sets this up before the box is shown.
template <class Inspect>
void answer_next_box(Inspect inspect) {
  auto* timer = new QTimer(&test_application());
  QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      inspect(*box);
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
      return;
    }
  });
  timer->start(10);
}

// In a death test's child: tells the parent, on stderr, what the box showed.
inline void answer_next_box_on_stderr() {
  answer_next_box([](const QMessageBox& box) {
    std::fprintf(stderr, "BOX%s\n", describe_box(box).c_str());
    std::fflush(stderr);
  });
}

// A log's content with each entry's date and time replaced by a fixed mark,
// once they have been checked to have the shape mm/dd/yy and HH:MM:SS.
inline std::string without_stamps(const std::string& log) {
  static const std::regex stamp(
      "Date:(0[1-9]|1[0-2])/(0[1-9]|[12][0-9]|3[01])/[0-9]{2}  Time: ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]<BR>");
  return std::regex_replace(log, stamp, "Date:<stamp><BR>");
}
