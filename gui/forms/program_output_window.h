#pragma once
// The window of one program run, the counterpart of the console window a console program opens: the command,
// what the program prints as it runs (its last 64 KiB) and, at its end, how it ended.

#include "platform/process.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace rendsy::forms {

class ProgramOutputWindow : public QWidget {
  Q_OBJECT
 public:
  // A window of its own (a child of `parent` only for its lifetime), deleted when it is closed.
  ProgramOutputWindow(QWidget* parent, const QString& title, const QString& command);

  void append(const QByteArray& bytes);
  // The end of the run, told in `status` ("vorn ended with exit code 1."); a failure is shown as one.
  void finish(const QString& status, bool failed);

  bool finished() const { return finished_; }
  QString outputText() const;
  QString statusText() const;

 private:
  platform::OutputTail printed_;
  QStringDecoder decoder_{QStringDecoder::Utf8};
  bool finished_ = false;
  QLabel* command_;
  QPlainTextEdit* output_;
  QLabel* status_;
  QPushButton* close_;
};

}  // namespace rendsy::forms
