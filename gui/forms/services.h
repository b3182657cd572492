#pragma once
// What the forms ask of the outside world, behind small interfaces: file, folder and colour dialogs, message
// boxes, and the runs of the console programs. The program gives them the real dialogs and processes; tests
// give them stand-ins, so no modal dialog ever blocks a test.

#include "gui/core/colours.h"
#include "gui/core/tool_runs.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace rendsy::forms {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Empty when cancelled. Filters in Qt's form ("AVI Files (*.avi)").
  virtual QString openFile(QWidget* parent, const QString& title, const QString& filter) = 0;
  virtual QStringList openFiles(QWidget* parent, const QString& title, const QString& filter) = 0;
  virtual QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& defaultSuffix) = 0;
  virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
  virtual std::optional<core::Colour> chooseColour(QWidget* parent, core::Colour initial) = 0;
  virtual void error(QWidget* parent, const QString& text) = 0;
  virtual void warning(QWidget* parent, const QString& text) = 0;
  virtual void information(QWidget* parent, const QString& text) = 0;
  // Yes (true) or No.
  virtual bool question(QWidget* parent, const QString& text) = 0;
};

// A program started without waiting for it: it reports what the program prints, as it comes, and its end.
class RunningProgram : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 signals:
  // Bytes of its standard output and error, in the order it wrote them.
  void printed(const QByteArray& bytes);
  // Once, after everything it printed has been reported: its exit code.
  void ended(int exitCode);
};

// Runs console programs. Errors of the start throw platform::ProcessStartError.
class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // Runs the program to its end while the window stays responsive; its exit code and what it printed.
  virtual core::ProgramResult run(QWidget* parent, const core::ProgramRun& run) = 0;
  // Starts the program and does not wait for it. The object (a child of `parent`) reports on the run.
  virtual RunningProgram* start(QWidget* parent, const core::ProgramRun& run) = 0;
};

// The real ones: Qt's standard dialogs, and processes started by the platform's runner with their output
// captured, waited for under a progress dialog with its own event loop or watched from the window's event loop.
class QtDialogs : public Dialogs {
 public:
  QString openFile(QWidget* parent, const QString& title, const QString& filter) override;
  QStringList openFiles(QWidget* parent, const QString& title, const QString& filter) override;
  QString saveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultSuffix) override;
  QString chooseFolder(QWidget* parent, const QString& title, const QString& start) override;
  std::optional<core::Colour> chooseColour(QWidget* parent, core::Colour initial) override;
  void error(QWidget* parent, const QString& text) override;
  void warning(QWidget* parent, const QString& text) override;
  void information(QWidget* parent, const QString& text) override;
  bool question(QWidget* parent, const QString& text) override;
};

class ProcessToolRunner : public ToolRunner {
 public:
  core::ProgramResult run(QWidget* parent, const core::ProgramRun& run) override;
  RunningProgram* start(QWidget* parent, const core::ProgramRun& run) override;
};

}  // namespace rendsy::forms
