#include "tests/gui/forms/form_test_support.h"

#include "gui/core/file_io.h"

#include <cstdlib>

namespace formtest {

void ensureApplication() {
  if (QApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "gui_forms_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

namespace {

template <typename T>
T next(std::deque<T>& queue) {
  if (queue.empty()) return T();
  T value = queue.front();
  queue.pop_front();
  return value;
}

}  // namespace

QString FakeDialogs::openFile(QWidget*, const QString& title, const QString&) {
  titles.push_back(title);
  return next(files);
}
QStringList FakeDialogs::openFiles(QWidget*, const QString& title, const QString&) {
  titles.push_back(title);
  return next(fileLists);
}
QString FakeDialogs::saveFile(QWidget*, const QString& title, const QString&, const QString&) {
  titles.push_back(title);
  return next(files);
}
QString FakeDialogs::chooseFolder(QWidget*, const QString& title, const QString&) {
  titles.push_back(title);
  return next(folders);
}
std::optional<rendsy::core::Colour> FakeDialogs::chooseColour(QWidget*, rendsy::core::Colour) { return std::nullopt; }

void copyFile(const std::string& from, const std::string& to) {
  rendsy::core::writeFileReplacing(to, rendsy::core::readWholeFile(from));
}

}  // namespace formtest

// Qt's font database keeps fontconfig's configuration for the life of the process and never releases it; those
// blocks are not ours to free. Read by the leak checker of sanitizer builds only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
