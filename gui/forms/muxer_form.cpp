/*
 * Builds one muxer job at a time in job_ from the files the user double clicks to choose, and
 * either runs it at once or copies it into a list that runs in order. The choose methods change
 * job_ and its box together and then refresh the command text, which is only a view of job_. A
 * video comes first, since the subtitle and audio boxes stay disabled until one is chosen. mux()
 * returns while its program runs in a window of its own, whereas startJobs() waits for each run
 * before the next.
 */
#include "gui/forms/muxer_form.h"

#include "gui/forms/program_output_window.h"
#include "gui/forms/services.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace rendsy::forms {

namespace {

const QString kPlaceholder = QStringLiteral("Double click to select");

// Failed jobs whose output the closing box shows; the lines of each.
constexpr qsizetype kFailuresInBox = 4;
constexpr size_t kFailureLines = 6;

// Read-only keeps typed text out, so a path gets in only through a chooser that also stores it in
// job_. The tag is 0 for the video and the one-based slot number for the others.
FileEdit* fileEdit(const QString& name, int tag) {
  auto* edit = new FileEdit;
  edit->setObjectName(name);
  edit->setProperty("tag", tag);
  edit->setReadOnly(true);
  edit->setPlaceholderText(kPlaceholder);
  return edit;
}

}  // namespace

// Qt sends no mouse events to a disabled widget, so the slot boxes emit nothing until a video has
// enabled them.
void FileEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  emit doubleClicked();
}

MuxerForm::MuxerForm(QWidget* parent, Dialogs& dialogs, ToolRunner& runner, std::string programFolder)
    : QDialog(parent), dialogs_(dialogs), runner_(runner), programFolder_(std::move(programFolder)) {
  setObjectName(QStringLiteral("frmPemuMuxer"));
  setWindowTitle(tr("Pemu Muxer"));
  // Seventeen file boxes, the command line and the job list share 523 pixels: the rows are packed closely so
  // that the job list keeps room for several jobs.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(4);
  auto* files = new QGridLayout;
  files->setVerticalSpacing(1);
  MovieName_ = fileEdit(QStringLiteral("MovieName"), 0);
  files->addWidget(new QLabel(tr("Video:")), 0, 0);
  files->addWidget(MovieName_, 0, 1, 1, 3);
  for (size_t i = 0; i < core::kMuxSlots; ++i) {
    // Slots count from 0, labels and grid rows from 1: slot 0 becomes SubNo1 in row 1, below the
    // video in row 0, and slot 7 ends in row 8.
    const int tag = static_cast<int>(i) + 1;
    SubNo_[i] = fileEdit(QStringLiteral("SubNo%1").arg(tag), tag);
    AudioNo_[i] = fileEdit(QStringLiteral("AudioNo%1").arg(tag), tag);
    files->addWidget(new QLabel(tr("Sub #%1:").arg(tag)), tag, 0);
    files->addWidget(SubNo_[i], tag, 1);
    files->addWidget(new QLabel(tr("Audio #%1:").arg(tag)), tag, 2);
    files->addWidget(AudioNo_[i], tag, 3);
    // The slot index is captured by value, because the loop variable is gone when the signal
    // comes.
    connect(SubNo_[i], &FileEdit::doubleClicked, this, [this, i] { chooseSubtitle(i); });
    connect(AudioNo_[i], &FileEdit::doubleClicked, this, [this, i] { chooseAudio(i); });
  }
  PemuOut_ = new QLineEdit;
  PemuOut_->setObjectName(QStringLiteral("PemuOut"));
  PemuOut_->setEnabled(false);
  // Row 9 is fixed by the eight slots above it; with more slots it must move down.
  files->addWidget(new QLabel(tr("Output file:")), 9, 0);
  files->addWidget(PemuOut_, 9, 1, 1, 3);
  layout->addLayout(files);
  connect(MovieName_, &FileEdit::doubleClicked, this, [this] { chooseVideo(); });

  auto* command = new QGroupBox(tr("Command line"));
  auto* commandLayout = new QVBoxLayout(command);
  commandLayout->setContentsMargins(4, 2, 4, 4);
  cmdLine_ = new QPlainTextEdit;
  cmdLine_->setObjectName(QStringLiteral("cmdLine"));
  // Shown, never parsed: the job itself is what runs.
  cmdLine_->setReadOnly(true);
  cmdLine_->setFixedHeight(2 * cmdLine_->fontMetrics().lineSpacing() + 12);
  commandLayout->addWidget(cmdLine_);
  layout->addWidget(command);

  auto* jobs = new QGroupBox(tr("Job list"));
  auto* jobsLayout = new QVBoxLayout(jobs);
  jobsLayout->setContentsMargins(4, 2, 4, 4);
  JobList_ = new QTreeWidget;
  JobList_->setObjectName(QStringLiteral("JobList"));
  JobList_->setRootIsDecorated(false);
  JobList_->setUniformRowHeights(true);
  JobList_->setHeaderLabels({tr("Job #"), tr("Command line"), tr("Exit code")});
  JobList_->setColumnWidth(0, 60);
  JobList_->setColumnWidth(1, 570);
  jobsLayout->addWidget(JobList_);
  layout->addWidget(jobs, 1);

  auto* buttons = new QHBoxLayout;
  Button1_ = new QPushButton(tr("Mux..."));
  Button2_ = new QPushButton(tr("Add to Job List"));
  Button3_ = new QPushButton(tr("Start jobs"));
  Button1_->setObjectName(QStringLiteral("Button1"));
  Button2_->setObjectName(QStringLiteral("Button2"));
  Button3_->setObjectName(QStringLiteral("Button3"));
  buttons->addWidget(Button1_);
  buttons->addWidget(Button2_);
  buttons->addWidget(Button3_);
  layout->addLayout(buttons);
  connect(Button1_, &QPushButton::clicked, this, [this] { mux(); });
  connect(Button2_, &QPushButton::clicked, this, [this] { addToJobList(); });
  connect(Button3_, &QPushButton::clicked, this, [this] { startJobs(); });
  resize(784, 523);
  reset();
}

// The rows and jobs_ are paired by index and counter_ numbers them, so all three are emptied
// together.
void MuxerForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  reset();
  JobList_->clear();
  jobs_.clear();
  counter_ = 0;
}

// job_ is replaced first because the command text at the end is made from it. Jobs already in
// jobs_ are copies and stay as they are.
void MuxerForm::reset() {
  job_ = core::MuxJob{};
  MovieName_->clear();
  for (FileEdit* edit : SubNo_) edit->clear();
  for (FileEdit* edit : AudioNo_) edit->clear();
  enableSlots(false);
  updateCommandLine();
}

void MuxerForm::enableSlots(bool on) {
  for (FileEdit* edit : SubNo_) edit->setEnabled(on);
  for (FileEdit* edit : AudioNo_) edit->setEnabled(on);
}

void MuxerForm::updateCommandLine() { cmdLine_->setPlainText(QString::fromStdString(core::muxCommandText(job_))); }

QString MuxerForm::commandLine() const { return cmdLine_->toPlainText(); }

int MuxerForm::jobCount() const { return JobList_->topLevelItemCount(); }

QString MuxerForm::jobText(int row, int column) const {
  const QTreeWidgetItem* item = JobList_->topLevelItem(row);
  return item ? item->text(column) : QString();
}

// Cancelling drops the whole job, its subtitle and audio files included. Choosing another video
// replaces only the video and the output derived from it and keeps the filled slots.
void MuxerForm::chooseVideo() {
  const QString file = dialogs_.openFile(this, tr("Select movie file..."), tr("AVI Files (*.avi)"));
  if (file.isEmpty()) {
    reset();
    PemuOut_->clear();
    return;
  }
  job_.video = file.toStdString();
  job_.output = core::muxOutputFor(job_.video);
  MovieName_->setText(file);
  PemuOut_->setText(QString::fromStdString(job_.output));
  enableSlots(true);
  updateCommandLine();
}

void MuxerForm::chooseSubtitle(size_t slot) {
  const QString file = dialogs_.openFile(this, tr("Select pemu subtitle file..."), tr("Quib Files (*.quib)"));
  // A cancelled dialog leaves the slot's earlier file in place, and the range check must come
  // before the slot indexes the arrays.
  if (file.isEmpty() || slot >= core::kMuxSlots) return;
  job_.subtitles[slot] = file.toStdString();
  SubNo_[slot]->setText(file);
  updateCommandLine();
}

void MuxerForm::chooseAudio(size_t slot) {
  const QString file =
      dialogs_.openFile(this, tr("Select an audio file..."), tr("Audio Files (mp3, mp2, ac3) (*.mp3 *.mp2 *.ac3)"));
  if (file.isEmpty() || slot >= core::kMuxSlots) return;
  job_.audio[slot] = file.toStdString();
  AudioNo_[slot]->setText(file);
  updateCommandLine();
}

void MuxerForm::mux() {
  if (job_.empty()) return;
  const core::ProgramRun run = core::muxRun(programFolder_, job_);
  RunningProgram* program = nullptr;
  try {
    program = runner_.start(this, run);
  } catch (const platform::ProcessStartError& error) {
    dialogs_.error(this, QString::fromLocal8Bit(error.what()));
    return;
  }
  // The run shows in a window of its own, so the form stays free for the next job meanwhile.
  auto* window = new ProgramOutputWindow(this, tr("Pemu Muxer: %1").arg(MovieName_->text()), commandLine());
  // ProcessToolRunner reports from a timer, so nothing is printed before these connections exist.
  // The window is the receiver: closing it drops them and the program runs on.
  connect(program, &RunningProgram::printed, window, &ProgramOutputWindow::append);
  // run is copied into the handler because the local is gone by the time the program ends.
  connect(program, &RunningProgram::ended, window, [window, run](int exitCode) {
    window->finish(QString::fromStdString(core::endedText(run, exitCode)), exitCode != 0);
  });
  window->show();
}

void MuxerForm::addToJobList() {
  if (job_.empty()) return;
  ++counter_;
  jobs_.push_back(job_);
  // The command text is read before reset() clears it along with job_.
  auto* item = new QTreeWidgetItem(JobList_, {QString::number(counter_), commandLine(), QString()});
  JobList_->addTopLevelItem(item);
  reset();
  MovieName_->setFocus();
}

// A failed job does not stop the list, one that cannot be started does. The jobs stay listed, so a
// second start goes through them again from the first row.
void MuxerForm::startJobs() {
  int succeeded = 0;
  QStringList failures;
  for (int row = 0; row < static_cast<int>(jobs_.size()); ++row) {
    // Gives waiting events a turn, so the last row's exit code can be painted before the next run.
    QCoreApplication::processEvents();
    QTreeWidgetItem* item = JobList_->topLevelItem(row);
    JobList_->setCurrentItem(item);
    JobList_->scrollToItem(item);
    const core::ProgramRun run = core::muxRun(programFolder_, jobs_[static_cast<size_t>(row)]);
    try {
      const core::ProgramResult result = runner_.run(this, run);
      item->setText(2, QString::number(result.exitCode));
      if (result.exitCode == 0) {
        ++succeeded;
        continue;
      }
      // The reason is what the muxer printed last; the row keeps it too.
      QString failure =
          tr("Job %1: %2").arg(item->text(0), QString::fromStdString(core::endedText(run, result.exitCode)));
      const std::string printed = core::outputExcerpt(result.output, result.outputCut, kFailureLines);
      if (!printed.empty()) failure += '\n' + QString::fromUtf8(printed.data(), static_cast<qsizetype>(printed.size()));
      for (int column = 0; column < JobList_->columnCount(); ++column) item->setToolTip(column, failure);
      failures << failure;
    } catch (const platform::ProcessStartError& error) {
      item->setText(2, tr("not started"));
      dialogs_.error(this, QString::fromLocal8Bit(error.what()));
      break;
    }
  }
  // Exit codes 0, 1 and 0 give 2 of 3 here and one entry in failures.
  QString summary = tr("Jobs ended!\r\n%1 of %2 jobs ended with exit code 0.").arg(succeeded).arg(jobs_.size());
  if (failures.isEmpty()) return dialogs_.information(this, summary);
  // The box stays within a screen's height; every failed job's row keeps its reason.
  const qsizetype listed = std::min<qsizetype>(failures.size(), kFailuresInBox);
  summary += "\n\n" + failures.mid(0, listed).join(QStringLiteral("\n\n"));
  // With six failures four are listed and the box speaks of 2 more.
  if (failures.size() > listed)
    summary +=
        tr("\n\n%1 more jobs failed: the row of each job shows what the muxer printed.").arg(failures.size() - listed);
  dialogs_.warning(this, summary);
}

}  // namespace rendsy::forms
