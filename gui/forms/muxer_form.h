#pragma once
// "Pemu Muxer": builds muxer jobs (one video, up to eight subtitle and eight audio files, the output beside the
// video), runs one at once in a window that shows what the muxer prints, or keeps them in a job list that runs one
// job after the other and shows each job's exit code, and for a failed job the end of what the muxer printed.

#include "gui/core/tool_runs.h"

#include <QDialog>
#include <QLineEdit>

#include <array>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace rendsy::forms {

class Dialogs;
class ToolRunner;

// A file box that is filled by a double click.
class FileEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;
 signals:
  void doubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class MuxerForm : public QDialog {
  Q_OBJECT
 public:
  MuxerForm(QWidget* parent, Dialogs& dialogs, ToolRunner& runner, std::string programFolder);

  const core::MuxJob& job() const { return job_; }
  QString commandLine() const;
  // The job list: each job's command text and exit-code column.
  int jobCount() const;
  QString jobText(int row, int column) const;

  void chooseVideo();
  void chooseSubtitle(size_t slot);
  void chooseAudio(size_t slot);
  void mux();           // "Mux..."
  void addToJobList();  // "Add to Job List"
  void startJobs();     // "Start jobs"

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void reset();
  void updateCommandLine();
  void enableSlots(bool on);

  Dialogs& dialogs_;
  ToolRunner& runner_;
  std::string programFolder_;
  core::MuxJob job_;
  std::vector<core::MuxJob> jobs_;
  int counter_ = 0;

  FileEdit* MovieName_;
  std::array<FileEdit*, core::kMuxSlots> SubNo_{};
  std::array<FileEdit*, core::kMuxSlots> AudioNo_{};
  QLineEdit* PemuOut_;
  QPlainTextEdit* cmdLine_;
  QTreeWidget* JobList_;
  QPushButton* Button1_;
  QPushButton* Button2_;
  QPushButton* Button3_;
};

}  // namespace rendsy::forms
