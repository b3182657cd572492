/*
 * Lets form tests run without a display, a person or the real console programs. A test fills the
 * dialog queues before it triggers an action and reads the recorded titles and messages
 * afterwards. runEventsUntil drives Qt's event loop for things that finish later, and
 * clippedCaptions measures a laid-out window for text that is not shown whole.
 */
#include "tests/gui/forms/form_test_support.h"

#include "gui/core/file_io.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>

namespace formtest {

// Does its work once; later calls return at the first line. argc and argv are static because
// QApplication keeps referring to them for as long as it lives, and the object is left alive until
// the process ends.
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
// Takes its answer from the same queue as openFile, so a test lists the names in the order in
// which the dialogs will open.
QString FakeDialogs::saveFile(QWidget*, const QString& title, const QString&, const QString&) {
  titles.push_back(title);
  return next(files);
}
QString FakeDialogs::chooseFolder(QWidget*, const QString& title, const QString&) {
  titles.push_back(title);
  return next(folders);
}
// A colour dialog counts as cancelled and leaves no entry in titles.
std::optional<rendsy::core::Colour> FakeDialogs::chooseColour(QWidget*, rendsy::core::Colour) { return std::nullopt; }

void copyFile(const std::string& from, const std::string& to) {
  rendsy::core::writeFileReplacing(to, rendsy::core::readWholeFile(from));
}

void writeProgram(const std::string& path, const std::string& script) {
  rendsy::core::writeFileReplacing(path, "#!/bin/sh\n" + script);
  ::chmod(path.c_str(), 0755);
}

bool runEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer waited;
  waited.start();
  // The condition is tested before the clock, so one that already holds succeeds even with a
  // timeout of 0. The short sleep keeps the wait from using a whole core.
  while (!done()) {
    if (waited.elapsed() > timeoutMs) return false;
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

namespace {

QString captionOf(const QWidget* widget) {
  if (const auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  // An empty caption makes clippedCaptions pass over the widget.
  return {};
}

// The part of the window's area in which `widget` can be seen: its parent's rectangle, narrowed by every
// ancestor up to the window (a scroll area's viewport shows only its own rectangle of the content).
QRect visibleArea(const QWidget* widget, const QWidget* window) {
  QRect area = window->rect();
  for (const QWidget* ancestor = widget->parentWidget(); ancestor && ancestor != window;
       ancestor = ancestor->parentWidget())
    area &= QRect(ancestor->mapTo(window, QPoint(0, 0)), ancestor->size());
  return area;
}

}  // namespace

std::vector<std::string> clippedCaptions(QWidget* window) {
  // Pending layout and resize events have to be handled first, or the sizes below would be out of
  // date.
  QApplication::processEvents();
  std::vector<std::string> faults;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    const QString caption = captionOf(widget);
    if (!widget->isVisibleTo(window) || caption.trimmed().isEmpty()) continue;
    const std::string name = caption.toStdString();
    // A group box can show its title whole without reaching the preferred size of its contents,
    // hence the minimum hint.
    const QSize hint = qobject_cast<QGroupBox*>(widget) ? widget->minimumSizeHint() : widget->sizeHint();
    if (widget->width() < hint.width() || widget->height() < hint.height())
      faults.push_back(name + ": " + std::to_string(widget->width()) + " x " + std::to_string(widget->height()) +
                       " of " + std::to_string(hint.width()) + " x " + std::to_string(hint.height()));
    const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!visibleArea(widget, window).contains(place)) faults.push_back(name + ": cut off by the edge");
    // Direct children of one parent share a coordinate system, so their geometries can be compared
    // without mapping.
    for (QWidget* sibling : widget->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (sibling == widget || !sibling->isVisibleTo(window)) continue;
      const QRect other = sibling->geometry();
      const QRect own = widget->geometry();
      const bool sameLine = other.top() <= own.bottom() && own.top() <= other.bottom();
      // A caption from x = 10 to 49 is widened to 8 to 51: a neighbour that begins at 51 is
      // reported, one that begins at 52 is not.
      if (sameLine && own.adjusted(-2, 0, 2, 0).intersects(other))
        faults.push_back(name + ": touches " + captionOf(sibling).toStdString() + " (" +
                         sibling->metaObject()->className() + ")");
    }
  }
  return faults;
}

}  // namespace formtest

// Qt's font database keeps fontconfig's configuration for the life of the process and never releases it; those
// blocks are not ours to free. Read by the leak checker of sanitizer builds only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
