#include "gui/forms/services.h"

#include "platform/process.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

#include <memory>
#include <vector>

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

platform::ProcessOptions optionsOf(const core::ProgramRun& run) {
  platform::ProcessOptions options;
  options.workingFolder = run.workingFolder;
  return options;
}

QString commandOf(const core::ProgramRun& run) {
  QStringList words;
  for (const std::string& argument : run.arguments) words << QString::fromStdString(argument);
  return words.join(' ');
}

}  // namespace

int ProcessToolRunner::run(QWidget* parent, const core::ProgramRun& run) {
  platform::ChildProcess child = platform::startProcess(run.arguments, optionsOf(run));
  // The wait runs in a local event loop under a progress dialog: the window keeps repainting, and the dialog's
  // modality keeps the user from starting anything else meanwhile, so the order of the runs is kept.
  QProgressDialog progress(QObject::tr("Running %1").arg(commandOf(run)), QString(), 0, 0, parent);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setCancelButton(nullptr);
  progress.setValue(0);
  QEventLoop loop;
  int exitCode = -1;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    exitCode = child.poll();
    if (!child.running()) loop.quit();
  });
  poll.start(50);
  loop.exec();
  return exitCode;
}

void ProcessToolRunner::start(QWidget* parent, const core::ProgramRun& run) {
  // The child is kept until it ends, then reaped, so no finished program lingers as a zombie.
  auto child = std::make_shared<platform::ChildProcess>(platform::startProcess(run.arguments, optionsOf(run)));
  auto* reaper = new QTimer(parent);
  QObject::connect(reaper, &QTimer::timeout, reaper, [child, reaper] {
    child->poll();
    if (!child->running()) reaper->deleteLater();
  });
  reaper->start(500);
}

}  // namespace rendsy::forms
