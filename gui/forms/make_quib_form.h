#pragma once
// "Make Quib": runs tilvex on a timecode file of the chosen output folder, and may delete the bitmaps afterwards.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace rendsy::forms {

class Dialogs;
class MainWindow;

class MakeQuibForm : public QDialog {
  Q_OBJECT
 public:
  MakeQuibForm(MainWindow& main, Dialogs& dialogs);

  bool deleteBitmaps() const;
  void setDeleteBitmaps(bool on);
  // "Start".
  void start();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  MainWindow& main_;
  Dialogs& dialogs_;
  QLineEdit* edQuibDir_;
  QLineEdit* SVCDFileName_;
  QCheckBox* chkDelBMPs_;
  QPushButton* Button6_;
};

}  // namespace rendsy::forms
