#pragma once
// Stand-ins for the forms' dialogs and program runs, and the headless application every form test needs.

#include "gui/forms/services.h"

#include <QApplication>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace formtest {

// One QApplication for the test program, on the offscreen platform unless another one is asked for.
void ensureApplication();

// Answers dialogs from queues (empty queue: the dialog is cancelled) and records every message.
class FakeDialogs : public rendsy::forms::Dialogs {
 public:
  std::deque<QString> files;
  std::deque<QStringList> fileLists;
  std::deque<QString> folders;
  bool answer = true;
  std::vector<QString> titles;  // of every file and folder dialog opened
  std::vector<QString> errors;
  std::vector<QString> warnings;
  std::vector<QString> informations;
  std::vector<QString> questions;

  QString openFile(QWidget*, const QString& title, const QString&) override;
  QStringList openFiles(QWidget*, const QString& title, const QString&) override;
  QString saveFile(QWidget*, const QString& title, const QString&, const QString&) override;
  QString chooseFolder(QWidget*, const QString& title, const QString&) override;
  std::optional<rendsy::core::Colour> chooseColour(QWidget*, rendsy::core::Colour) override;
  void error(QWidget*, const QString& text) override { errors.push_back(text); }
  void warning(QWidget*, const QString& text) override { warnings.push_back(text); }
  void information(QWidget*, const QString& text) override { informations.push_back(text); }
  bool question(QWidget*, const QString& text) override {
    questions.push_back(text);
    return answer;
  }
};

// Records every run; `onRun` plays the program (default: exit code 0, nothing printed). A started program is
// played by the test through the object start() gave (`started`).
class RecordingRunner : public rendsy::forms::ToolRunner {
 public:
  std::vector<rendsy::core::ProgramRun> runs;
  std::vector<rendsy::core::ProgramRun> starts;
  std::vector<rendsy::forms::RunningProgram*> started;
  std::function<rendsy::core::ProgramResult(const rendsy::core::ProgramRun&)> onRun;

  rendsy::core::ProgramResult run(QWidget*, const rendsy::core::ProgramRun& run) override {
    runs.push_back(run);
    return onRun ? onRun(run) : rendsy::core::ProgramResult{0, {}, false};
  }
  rendsy::forms::RunningProgram* start(QWidget* parent, const rendsy::core::ProgramRun& run) override {
    starts.push_back(run);
    started.push_back(new rendsy::forms::RunningProgram(parent));
    return started.back();
  }
};

// A program's result as a stand-in gives it.
inline rendsy::core::ProgramResult ended(int exitCode, std::string output = {}) {
  return {exitCode, std::move(output), false};
}

void copyFile(const std::string& from, const std::string& to);

// Writes an executable shell script that stands in for one of the console programs.
void writeProgram(const std::string& path, const std::string& script);

// Lets the event loop run until `done` holds or `timeoutMs` have passed; whether it holds.
bool runEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Every caption of the window (labels, check boxes, radio buttons, push buttons, group box titles) that is not
// shown whole: narrower or lower than it asks to be, cut off by the edge of what holds it (a scroll area's view
// included), or run into by a neighbour (another widget of the same parent less than 2 pixels beside it on the
// same line). Each is described by its text and what is wrong.
std::vector<std::string> clippedCaptions(QWidget* window);

}  // namespace formtest
