#pragma once
// The main window: the preview of the selected subtitle, the subtitle table and its editor, every setting of the
// renderer and the export, and the buttons that open, save and export subtitle files and show the two tool
// forms. Settings are loaded when the window is first shown and saved when it closes.

#include "gui/core/renderer.h"
#include "gui/core/settings.h"
#include "gui/core/subtitle_export.h"
#include "gui/forms/services.h"
#include "gui/forms/subtitle_table_model.h"

#include <QImage>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace rendsy::forms {

class MakeQuibForm;
class MuxerForm;

struct MainWindowContext {
  Dialogs* dialogs = nullptr;
  ToolRunner* runner = nullptr;
  std::string programFolder;  // where tilvex and vorn lie
  std::string userSettingsPath;
  std::string programSettingsPath;
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "rendsy Build 1.0.4.20";

  explicit MainWindow(MainWindowContext context);
  ~MainWindow() override;

  // How far a subtitle file was taken into the window.
  enum class Opened {
    None,    // it could not be read at all: the window still shows the file it showed
    Partly,  // it stopped at a fault or gave no subtitle: the window shows what was read of it, after a message
    Whole,
  };
  // Reads a subtitle file into the table. Whatever was read of it replaces the previous file everywhere at once:
  // table, editor, preview, and the name that the caption and the export use.
  Opened openSubtitle(const QString& path);
  // "Render BMPs": the export of the table; none (after a message) when it failed.
  std::optional<core::ExportResult> exportBitmaps();
  // Runs tilvex on a timecode file of the output folder and, when the tool form asks for it, deletes the
  // bitmaps afterwards (only after a successful run). `bitmaps` are the files to delete; empty: those the
  // timecode file lists. False (after a message) when the run failed.
  bool runTilvex(const QString& timecodeName, const std::vector<std::string>& bitmaps = {});

  // The settings as the controls and variables hold them now.
  core::RenderSettings currentSettings() const;
  QImage previewImage() const { return preview_; }
  SubtitleTableModel& table() { return model_; }
  QString bitmapFolder() const;
  void setBitmapFolder(const QString& folder);
  void setQuibDir(const QString& folder);
  QString quibDir() const;
  MakeQuibForm& makeQuibForm() { return *makeQuib_; }
  MuxerForm& muxerForm() { return *muxer_; }
  // Selects a table row (and so shows it in the editor and the preview).
  void selectRow(int row);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void connectSettingControls();
  void loadSettings();
  void applyCharset();
  void settingChanged(QObject* sender);
  // The preview's height from the aspect choice.
  void applyPreviewGeometry();
  void placePreview(const core::PreviewGeometry& geometry);
  void renderSelected();
  void clearPreview();
  void showPreview(const core::RenderedSubtitle* rendered);
  void rowChanged();
  void editorChanged();
  void openClicked();
  void saveClicked();
  void longestLineClicked();
  void fromMovieClicked();
  void chooseBitmapFolder();
  void pumpEvents();
  void fillColourCombo(QComboBox* combo);
  void setComboColour(QComboBox* combo, core::Colour colour);
  core::Colour comboColour(const QComboBox* combo) const;
  void colourPicked(QComboBox* combo, int index);
  int selectedRow() const;

  MainWindowContext context_;
  core::RenderSettings settings_;  // the values held in variables
  core::SubtitleRenderer renderer_;
  SubtitleTableModel model_;
  QImage preview_;
  QString lastOpened_;
  bool loaded_ = false;   // a subtitle file is loaded
  bool loading_ = false;  // settings are being put into the controls: changes are not handlers' business
  bool syncing_ = false;  // the editor is being filled from the table, not edited
  bool shownOnce_ = false;
  qint64 lastPump_ = 0;

  QComboBox* cmbBkgColor_ = nullptr;
  QComboBox* cmbOutLineColor_ = nullptr;
  QComboBox* cmbSubTitleColor_ = nullptr;
  QComboBox* cmbRefLinesColor_ = nullptr;
  QFontComboBox* cmbFontName_ = nullptr;
  QComboBox* cbCharset_ = nullptr;
  QSpinBox* spnFontsize_ = nullptr;
  QSpinBox* spnOutlineWidth_ = nullptr;
  QCheckBox* chkBUseBoldFont_ = nullptr;
  QCheckBox* chkPlainText_ = nullptr;
  QCheckBox* chkCenterDialogs_ = nullptr;
  QCheckBox* ShRefLines_ = nullptr;
  QCheckBox* chkStretch_ = nullptr;
  QCheckBox* chkMultiple16_ = nullptr;
  QSpinBox* spnOverlay_ = nullptr;
  QSpinBox* spnBottomMargin_ = nullptr;
  QRadioButton* pv4_3_ = nullptr;
  QRadioButton* pv16_9_ = nullptr;
  QSpinBox* spnMovieRx_ = nullptr;
  QSpinBox* spnMovieRy_ = nullptr;
  QPushButton* Button5_ = nullptr;
  QCheckBox* chkClipBMP_ = nullptr;
  QCheckBox* PAL_ = nullptr;
  QCheckBox* chkForceEvenSizes_ = nullptr;
  QCheckBox* chkMilliSec_ = nullptr;
  QPushButton* Button3_ = nullptr;
  QCheckBox* chkBatchMode_ = nullptr;
  QPushButton* Button2_ = nullptr;
  QPushButton* Button7_ = nullptr;
  QLineEdit* deBMPFolder_ = nullptr;
  QPushButton* Button1_ = nullptr;
  QPushButton* Button6_ = nullptr;
  QPushButton* Button4_ = nullptr;
  QProgressBar* BatchProgress_ = nullptr;
  QProgressBar* FileProgress_ = nullptr;
  QPlainTextEdit* EditSub_ = nullptr;
  QTableView* SubTitleTable_ = nullptr;
  QFrame* PreviewPanel_ = nullptr;
  QLabel* Screen_ = nullptr;

  MakeQuibForm* makeQuib_ = nullptr;
  MuxerForm* muxer_ = nullptr;
};

// The preview as shown: the background, the reference lines (when asked for) beneath the text, and the text in
// the palette's colours.
QImage composePreview(const core::RenderSettings& settings, const core::RenderedSubtitle* rendered);

}  // namespace rendsy::forms
