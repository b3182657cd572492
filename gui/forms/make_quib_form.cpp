/*
 * Collects an output folder and a timecode file for tilvex and leaves the run itself to the main
 * window. The folder has one owner, the main window: edits of the folder box are passed on through
 * setQuibDir, and start() reads quibDir back to name the result. Showing the form fills both boxes
 * from the bitmap folder, so choices of an earlier showing are not kept.
 */
#include "gui/forms/make_quib_form.h"

#include "gui/core/file_io.h"
#include "gui/core/tool_runs.h"
#include "gui/forms/main_window.h"
#include "gui/forms/services.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace rendsy::forms {

namespace {

// The button goes out through the reference so that the caller can connect it. Both widgets are
// created without a parent and get one when the form layout takes the row.
QHBoxLayout* withBrowse(QLineEdit* edit, QToolButton*& button) {
  auto* row = new QHBoxLayout;
  button = new QToolButton;
  button->setText(QStringLiteral("..."));
  row->addWidget(edit);
  row->addWidget(button);
  return row;
}

}  // namespace

MakeQuibForm::MakeQuibForm(MainWindow& main, Dialogs& dialogs) : QDialog(&main), main_(main), dialogs_(dialogs) {
  setObjectName(QStringLiteral("frmMakeQuib"));
  setWindowTitle(tr("Make Quib"));
  resize(360, 160);
  edQuibDir_ = new QLineEdit;
  edQuibDir_->setObjectName(QStringLiteral("edQuibDir"));
  SVCDFileName_ = new QLineEdit;
  SVCDFileName_->setObjectName(QStringLiteral("SVCDFileName"));
  chkDelBMPs_ = new QCheckBox(tr("Delete BMP after creating quib"));
  chkDelBMPs_->setObjectName(QStringLiteral("chkDelBMPs"));
  Button6_ = new QPushButton(tr("Start"));
  Button6_->setObjectName(QStringLiteral("Button6"));
  QToolButton* folderButton = nullptr;
  QToolButton* fileButton = nullptr;
  auto* form = new QFormLayout(this);
  form->addRow(tr("Save quib in:"), withBrowse(edQuibDir_, folderButton));
  form->addRow(tr("SVCD Designer File:"), withBrowse(SVCDFileName_, fileButton));
  form->addRow(chkDelBMPs_);
  form->addRow(Button6_);

  // textChanged reports setText as well as typing, so a browsed folder and the refill in showEvent
  // reach the main window by this one path.
  connect(edQuibDir_, &QLineEdit::textChanged, this, [this](const QString& text) { main_.setQuibDir(text); });
  connect(folderButton, &QToolButton::clicked, this, [this] {
    const QString folder = dialogs_.chooseFolder(this, tr("Save quib in"), edQuibDir_->text());
    if (!folder.isEmpty()) edQuibDir_->setText(folder);
  });
  connect(fileButton, &QToolButton::clicked, this, [this] {
    const QString file =
        dialogs_.openFile(this, tr("Select Philips SVCD Designer file"), tr("Philips SVCD Designer (*.sub)"));
    if (!file.isEmpty()) SVCDFileName_->setText(file);
  });
  connect(Button6_, &QPushButton::clicked, this, [this] { start(); });
}

bool MakeQuibForm::deleteBitmaps() const { return chkDelBMPs_->isChecked(); }
void MakeQuibForm::setDeleteBitmaps(bool on) { chkDelBMPs_->setChecked(on); }

void MakeQuibForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edQuibDir_->setText(main_.bitmapFolder());
  SVCDFileName_->setText(main_.bitmapFolder());
}

void MakeQuibForm::start() {
  // The timecode file is always taken from the output folder, whatever folder the file box showed.
  const std::string name = core::fileNameOf(SVCDFileName_->text().toStdString());
  // A failed run has said why; one that succeeded says what it made.
  if (!name.empty() && main_.runTilvex(QString::fromStdString(name)))
    dialogs_.information(
        this,
        tr("tilvex wrote \"%1\".").arg(QString::fromStdString(core::quibFileOf(main_.quibDir().toStdString(), name))));
  // Reached after success, failure and an empty name alike: the box falls back to the folder, so
  // the file just used is not kept.
  SVCDFileName_->setText(edQuibDir_->text());
}

}  // namespace rendsy::forms
