#include "gui/forms/services.h"

#include "platform/process.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <string_view>

namespace rendsy::forms {

QString QtDialogs::openFile(QWidget* parent, const QString& title, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

QStringList QtDialogs::openFiles(QWidget* parent, const QString& title, const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, title, QString(), filter);
}

QString QtDialogs::saveFile(QWidget* parent, const QString& title, const QString& filter,
                            const QString& defaultSuffix) {
  QFileDialog dialog(parent, title, QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                 : QString();
}

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start);
}

std::optional<core::Colour> QtDialogs::chooseColour(QWidget* parent, core::Colour initial) {
  const QColor chosen =
      QColorDialog::getColor(QColor(core::redOf(initial), core::greenOf(initial), core::blueOf(initial)), parent);
  if (!chosen.isValid()) return std::nullopt;
  return core::colourOf(static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                        static_cast<uint8_t>(chosen.blue()));
}

void QtDialogs::error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}
void QtDialogs::warning(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, QCoreApplication::applicationName(), text);
}
void QtDialogs::information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QCoreApplication::applicationName(), text);
}
bool QtDialogs::question(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, QCoreApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

namespace {

// How often a running program is looked at: its output read, its end noticed.
constexpr int kWatchIntervalMs = 50;

platform::ProcessOptions optionsOf(const core::ProgramRun& run) {
  platform::ProcessOptions options;
  options.workingFolder = run.workingFolder;
  options.captureOutput = true;
  return options;
}

QString commandOf(const core::ProgramRun& run) {
  QStringList words;
  for (const std::string& argument : run.arguments) words << QString::fromStdString(argument);
  return words.join(' ');
}

// A started child watched from the event loop: what it printed since the last look is reported, and at its end
// its exit code; then the object deletes itself.
class WatchedProcess : public RunningProgram {
 public:
  WatchedProcess(QObject* parent, platform::ChildProcess child) : RunningProgram(parent), child_(std::move(child)) {
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    timer_.start(kWatchIntervalMs);
  }

 private:
  void look() {
    const int exitCode = child_.poll();
    const std::string_view fresh = child_.output().since(seen_);
    seen_ = child_.output().total();
    if (!fresh.empty()) emit printed(QByteArray(fresh.data(), static_cast<qsizetype>(fresh.size())));
    if (child_.running()) return;
    timer_.stop();
    emit ended(exitCode);
    deleteLater();
  }

  platform::ChildProcess child_;
  QTimer timer_;
  uint64_t seen_ = 0;
};

}  // namespace

core::ProgramResult ProcessToolRunner::run(QWidget* parent, const core::ProgramRun& run) {
  platform::ChildProcess child = platform::startProcess(run.arguments, optionsOf(run));
  // The wait runs in a local event loop under a progress dialog: the window keeps repainting, and the dialog's
  // modality keeps the user from starting anything else meanwhile, so the order of the runs is kept.
  QProgressDialog progress(QObject::tr("Running %1").arg(commandOf(run)), QString(), 0, 0, parent);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setCancelButton(nullptr);
  progress.setValue(0);
  QEventLoop loop;
  core::ProgramResult result;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    result.exitCode = child.poll();
    if (!child.running()) loop.quit();
  });
  poll.start(kWatchIntervalMs);
  loop.exec();
  result.output = child.output().text();
  result.outputCut = child.output().cut();
  return result;
}

RunningProgram* ProcessToolRunner::start(QWidget* parent, const core::ProgramRun& run) {
  // The child is kept until it ends, then reaped, so no finished program lingers as a zombie.
  return new WatchedProcess(parent, platform::startProcess(run.arguments, optionsOf(run)));
}

}  // namespace rendsy::forms
