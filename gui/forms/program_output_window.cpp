/*
 * Shows the output of one program while it runs: append() takes each chunk of bytes, finish() the
 * closing status. Bytes go into printed_, a bounded tail, and as long as nothing has been cut from
 * it new text is simply added to the view. Once it has been cut, the view is rebuilt from the tail
 * at each chunk.
 */
#include "gui/forms/program_output_window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace rendsy::forms {

ProgramOutputWindow::ProgramOutputWindow(QWidget* parent, const QString& title, const QString& command)
    : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("ProgramOutput"));
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  command_ = new QLabel(command);
  command_->setWordWrap(true);
  command_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  output_ = new QPlainTextEdit;
  output_->setObjectName(QStringLiteral("output"));
  output_->setReadOnly(true);
  output_->setLineWrapMode(QPlainTextEdit::NoWrap);
  output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  status_ = new QLabel(tr("Running..."));
  status_->setObjectName(QStringLiteral("status"));
  close_ = new QPushButton(tr("Close"));
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status_, 1);
  bottom->addWidget(close_);
  layout->addWidget(command_);
  layout->addWidget(output_, 1);
  layout->addLayout(bottom);
  resize(720, 420);
}

void ProgramOutputWindow::append(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  printed_.append(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  QScrollBar* scroll = output_->verticalScrollBar();
  // Must be asked before the text changes, since new lines raise the maximum. Only a view that
  // stood at the end follows the new text.
  const bool atEnd = scroll->value() == scroll->maximum();
  if (!printed_.cut()) {
    output_->moveCursor(QTextCursor::End);
    // The decoder holds back an unfinished character between calls: C3 at the end of one chunk and
    // A9 at the start of the next still give one é.
    output_->insertPlainText(decoder_.decode(bytes));
  } else {
    // Only the last bytes are kept: the text is shown again from its first whole line.
    const std::string& kept = printed_.text();
    const size_t lineStart = kept.find('\n');
    const std::string_view whole =
        lineStart == std::string::npos ? std::string_view(kept) : std::string_view(kept).substr(lineStart + 1);
    // The text is decoded from its start again, so half a character remembered from the last chunk
    // must not run into it.
    decoder_.resetState();
    output_->setPlainText(QStringLiteral("...\n") +
                          decoder_.decode(QByteArrayView(whole.data(), static_cast<qsizetype>(whole.size()))));
  }
  if (atEnd) scroll->setValue(scroll->maximum());
}

void ProgramOutputWindow::finish(const QString& status, bool failed) {
  finished_ = true;
  status_->setText(status);
  if (failed) status_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
}

QString ProgramOutputWindow::outputText() const { return output_->toPlainText(); }
QString ProgramOutputWindow::statusText() const { return status_->text(); }

}  // namespace rendsy::forms
