/*
 * Runs the main window: it keeps the render settings in step with the controls, opens and edits
 * subtitle files, draws the preview and starts the bitmap export and the external tool. A
 * control's change goes through settingChanged into settings_, and renderSelected then draws the
 * selected row with a merge of settings_ and the controls made by currentSettings. The table, the
 * editor and the preview share model_, where editorChanged stores each edit. Three flags hold back
 * signals caused by the code itself: loading_ while settings are put into controls, syncing_ while
 * the editor is filled, and loaded_ until a file is open. Settings are read at the first show, not
 * in the constructor. Batch mode strings the same steps together for each file: openSubtitle,
 * exportBitmaps, runTilvex.
 */
#include "gui/forms/main_window.h"

#include "avi/frame_size_probe.h"
#include "gui/core/charsets.h"
#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "gui/core/tool_runs.h"
#include "gui/forms/make_quib_form.h"
#include "gui/forms/muxer_form.h"
#include "platform/file.h"
#include "platform/process.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace rendsy::forms {

namespace {

// Pixels in the fixed-size window. placePreview puts the preview panel and the table in this left
// strip, and buildControls starts the settings column 6 pixels to the right of it, at 8 + 728 + 6
// = 742.
constexpr int kPanelLeft = 8;
constexpr int kPanelTop = 8;
constexpr int kPanelWidth = 728;
// Data of the "Custom..." entry. The code recognises that entry by its place as the last one of
// the combo, not by this value, so nothing may be appended after it.
constexpr int kCustomColour = -1;

QColor qColour(core::Colour colour) { return QColor(core::redOf(colour), core::greenOf(colour), core::blueOf(colour)); }

// The core's strings hold UTF-8; text crosses between it and Qt through these two functions.
QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
std::string toUtf8(const QString& text) { return text.toStdString(); }

// The editor's lines (Qt separates them with LF) in the table's form, CR LF.
std::u16string tableText(const QString& editorText) {
  // CR LF is first reduced to LF, so that a pair already present does not grow to CR CR LF:
  // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
  QString text = editorText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\n', QStringLiteral("\r\n"));
  return text.toStdU16String();
}

// Pixels per column. They add up to 708, which leaves 20 of the table's 728 for its frame and a
// vertical scroll bar.
constexpr int kColumnWidths[SubtitleTableModel::ColumnCount] = {40, 80, 80, 80, 391, 37};

// The widest text each column must show whole (the text column shows the start of its text).
const char* const kWidestCells[SubtitleTableModel::ColumnCount] = {
    "99999", "00:00:00,000", "00:00:00,000", "00:00:00,000", "", "99"};

// True when every column of the table shows its caption and its widest cell whole in `font`.
bool columnsHold(const QTableView* table, const QFont& font) {
  // Captions are asked from the model, so the table must have its model before this is called.
  const QFontMetrics metrics(font);
  // Qt insets a cell's text by the focus margin plus one pixel on both sides, and the grid line
  // takes one more. With a focus margin of 2 that is 2 * 3 + 1 = 7, so a time code may be at most
  // 73 pixels wide in its column of 80.
  const int cellMargin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 1;
  const int captionMargin = 2 * table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table);
  for (int column = 0; column < SubtitleTableModel::ColumnCount; ++column) {
    const QString caption = table->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (metrics.horizontalAdvance(caption) + captionMargin > kColumnWidths[column]) return false;
    if (metrics.horizontalAdvance(QString::fromLatin1(kWidestCells[column])) + cellMargin > kColumnWidths[column])
      return false;
  }
  return true;
}

// The columns keep their fixed widths; the table's font is made as small as it takes for them to hold their
// texts, however large the desktop's font is.
void fitTableFont(QTableView* table) {
  QFont font = table->font();
  // A font set in points has no pixel size of its own, so the size really used is asked from
  // QFontInfo. The loop takes off one pixel at a time and gives up at 6, where the font is used
  // whether the texts fit or not.
  int pixels = QFontInfo(font).pixelSize();
  while (pixels > 6 && !columnsHold(table, font)) font.setPixelSize(--pixels);
  table->setFont(font);
}

// A one pixel pen draws an outline one pixel wider and higher than its QRect, hence the minus one:
// a rectangle at left 10 with width 10 becomes a QRect of width 9 and is drawn over columns 10 to
// 19.
QRect qRect(const core::Rect& r) { return QRect(r.left, r.top, r.width() - 1, r.height() - 1); }

// The box is made without a parent; the widget whose layout it is added to becomes its owner. The
// range also clamps later setValue calls.
QSpinBox* spinBox(int minimum, int maximum) {
  auto* spin = new QSpinBox;
  spin->setRange(minimum, maximum);
  return spin;
}

// A row of controls inside a form or grid whose vertical spacing is set apart from its horizontal one: such a
// layout hands its rows no spacing of its own, so a row sets its own.
QHBoxLayout* spacedRow() {
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  return row;
}

// Returns the same pointer with its own type, so a control can be created, named and stored in one
// expression. The object name is what QObject::findChild looks for.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// Builds the picture in layers: the background colour, then the reference lines if they are
// switched on, then the subtitle's pixels on top. A null rendered gives the plain background,
// which is how clearPreview empties the screen.
QImage composePreview(const core::RenderSettings& s, const core::RenderedSubtitle* rendered) {
  // At least 1 by 1, because a QImage with a zero side is null and can neither be painted on nor
  // give scan lines.
  QImage image(std::max(1, s.screenX), std::max(1, s.screenY), QImage::Format_RGB32);
  image.fill(qColour(s.backGroundColor));
  if (!rendered) return image;
  if (s.preview) {
    const core::ReferenceLines lines = core::referenceLines(s, rendered->textRect);
    // The painter lives in this block alone, so it has finished with the image before the loop
    // below writes the pixels directly.
    QPainter painter(&image);
    const QColor lineColour = qColour(s.refLinesColor);
    painter.setPen(QPen(lineColour, 1, Qt::SolidLine));
    painter.setBrush(QBrush(Qt::white, Qt::FDiagPattern));
    painter.drawRect(qRect(lines.movieBox));
    painter.setPen(QPen(lineColour, 1, Qt::DashDotLine));
    // Without a brush the safe area is an outline only, and the hatching of the movie box drawn
    // before it stays visible.
    painter.setBrush(Qt::NoBrush);
    const core::Rect& a = lines.safeArea;
    const QPoint corners[] = {{a.left, a.top}, {a.right, a.top}, {a.right, a.bottom}, {a.left, a.bottom}};
    painter.drawPolygon(corners, 4);
    painter.setPen(QPen(lineColour, 1, Qt::SolidLine));
    painter.setBrush(QBrush(Qt::white, Qt::DiagCrossPattern));
    painter.drawRect(qRect(lines.textRect));
  }
  // Format_RGB32 holds a pixel as a QRgb, so both colours are converted once here and then stored
  // straight into the scan lines.
  const QRgb outline = qColour(s.outLineColor).rgb();
  const QRgb face = qColour(s.subtitleColor).rgb();
  const platform::IndexedPicture& picture = rendered->picture;
  // Image and picture may differ in size, so only the part they share is copied: a picture of 500
  // rows on an image of 480 loses its last 20.
  for (int y = 0; y < std::min(image.height(), picture.height()); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < std::min(image.width(), picture.width()); ++x) {
      // Pixels of other indexes are left alone, which lets the background and the reference lines
      // show through around the letters.
      const uint8_t index = picture.at(x, y);
      if (index == core::kOutlineIndex) line[x] = outline;
      if (index == core::kFaceIndex) line[x] = face;
    }
  }
  return image;
}

// The window only borrows the dialogs and the runner and passes references on to the tool forms,
// so both must outlive it. The main function ensures this by declaring them before the window.
MainWindow::MainWindow(MainWindowContext context) : context_(std::move(context)) {
  setWindowTitle(QStringLiteral("rendsy"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Must come before buildControls, which works out the settings column from width() and height().
  setFixedSize(1019, 697);
  // Filling a combo already changes its current index. The setting slots are connected afterwards,
  // so none of this reaches settingChanged while the window is half built.
  buildControls();
  connectSettingControls();
  // The tool forms come after the main window, the muxer form first.
  muxer_ = new MuxerForm(this, *context_.dialogs, *context_.runner, context_.programFolder);
  makeQuib_ = new MakeQuibForm(*this, *context_.dialogs);
}

MainWindow::~MainWindow() = default;

// Creates the controls and wires the buttons, the table and the editor; the slots of the settings
// are left to connectSettingControls. The preview panel and the table get fixed geometry, the
// settings column uses layouts.
void MainWindow::buildControls() {
  PreviewPanel_ = named(new QFrame(this), "PreviewPanel");
  PreviewPanel_->setFrameShape(QFrame::Panel);
  PreviewPanel_->setFrameShadow(QFrame::Sunken);
  Screen_ = named(new QLabel(PreviewPanel_), "Screen");
  Screen_->move(4, 4);
  SubTitleTable_ = named(new QTableView(this), "SubTitleTable");
  // Setting the model also creates the selection model, which the connection to rowChanged needs,
  // and provides the captions that fitTableFont measures. Both steps therefore come later.
  SubTitleTable_->setModel(&model_);
  SubTitleTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  SubTitleTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Text is changed in EditSub_ and reaches the table through editorChanged, so the cells
  // themselves stay read-only.
  SubTitleTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SubTitleTable_->setSortingEnabled(false);
  SubTitleTable_->verticalHeader()->hide();
  SubTitleTable_->verticalHeader()->setDefaultSectionSize(18);
  for (int column = 0; column < SubtitleTableModel::ColumnCount; ++column)
    SubTitleTable_->setColumnWidth(column, kColumnWidths[column]);
  fitTableFont(SubTitleTable_);
  connect(SubTitleTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { rowChanged(); });

  auto* scroll = new QScrollArea(this);
  // With the window at 1019 by 697 this gives left 742, width 1019 - 728 - 8 - 12 = 271 and height
  // 697 - 16 = 681.
  scroll->setGeometry(kPanelLeft + kPanelWidth + 6, kPanelTop, width() - kPanelWidth - kPanelLeft - 12,
                      height() - 2 * kPanelTop);
  // The column follows the width of the scroll area, and a vertical bar appears if the controls
  // need more height than there is.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* side = new QWidget;
  // The settings column is dense: a smaller font lets every control of it fit beside the preview.
  QFont sideFont = side->font();
  // Child widgets inherit this font: a desktop font of 10 points gives 8.5 here.
  sideFont.setPointSizeF(sideFont.pointSizeF() * 0.85);
  side->setFont(sideFont);
  auto* column = new QVBoxLayout(side);
  column->setContentsMargins(0, 0, 2, 0);
  column->setSpacing(2);
  scroll->setWidget(side);

  auto* colours = new QGroupBox(tr("Colors"));
  auto* colourGrid = new QFormLayout(colours);
  colourGrid->setContentsMargins(6, 2, 6, 2);
  colourGrid->setVerticalSpacing(1);
  cmbBkgColor_ = named(new QComboBox, "cmbBkgColor");
  cmbOutLineColor_ = named(new QComboBox, "cmbOutLineColor");
  cmbSubTitleColor_ = named(new QComboBox, "cmbSubTitleColor");
  cmbRefLinesColor_ = named(new QComboBox, "cmbRefLinesColor");
  colourGrid->addRow(tr("Background"), cmbBkgColor_);
  colourGrid->addRow(tr("Outline"), cmbOutLineColor_);
  colourGrid->addRow(tr("Subtitle face"), cmbSubTitleColor_);
  colourGrid->addRow(tr("Reference lines"), cmbRefLinesColor_);
  for (QComboBox* combo : {cmbBkgColor_, cmbOutLineColor_, cmbSubTitleColor_, cmbRefLinesColor_})
    fillColourCombo(combo);
  column->addWidget(colours);

  auto* subtitle = new QGroupBox(tr("Subtitle"));
  auto* subtitleForm = new QFormLayout(subtitle);
  subtitleForm->setContentsMargins(6, 2, 6, 2);
  subtitleForm->setVerticalSpacing(1);
  cmbFontName_ = named(new QFontComboBox, "cmbFontName");
  cmbFontName_->setFontFilters(QFontComboBox::ScalableFonts);
  cbCharset_ = named(new QComboBox, "cbCharset");
  // The entries keep the order of core::charsets(), because the combo's index is itself the
  // charset number kept in subCharset and handed to the readers of subtitle files.
  for (const core::Charset& charset : core::charsets())
    cbCharset_->addItem(QString::fromUtf8(charset.entry.data(), static_cast<int>(charset.entry.size())));
  cbCharset_->setToolTip(
      tr("If you use a charset for non-alphabet based subtitles,\r\nyou must check \"Plain text\" option."));
  spnFontsize_ = named(spinBox(1, 100), "spnFontsize");
  spnOutlineWidth_ = named(spinBox(1, 10), "spnOutlineWidth");
  auto* sizes = spacedRow();
  sizes->addWidget(spnFontsize_);
  sizes->addWidget(new QLabel(tr("Outline points")));
  sizes->addWidget(spnOutlineWidth_);
  subtitleForm->addRow(tr("Font"), cmbFontName_);
  subtitleForm->addRow(tr("Charset"), cbCharset_);
  subtitleForm->addRow(tr("Size"), sizes);
  chkBUseBoldFont_ = named(new QCheckBox(tr("Force Bold Style")), "chkBUseBoldFont");
  chkPlainText_ = named(new QCheckBox(tr("Use Plain text")), "chkPlainText");
  chkCenterDialogs_ = named(new QCheckBox(tr("Center dialogue lines")), "chkCenterDialogs");
  auto* styles = spacedRow();
  styles->addWidget(chkBUseBoldFont_);
  styles->addWidget(chkPlainText_);
  subtitleForm->addRow(styles);
  subtitleForm->addRow(chkCenterDialogs_);
  column->addWidget(subtitle);

  auto* misc = new QGroupBox(tr("Miscelaneous"));
  auto* miscGrid = new QGridLayout(misc);
  miscGrid->setContentsMargins(6, 2, 6, 2);
  miscGrid->setVerticalSpacing(1);
  ShRefLines_ = named(new QCheckBox(tr("Show reference lines")), "ShRefLines");
  chkStretch_ = named(new QCheckBox(tr("Stretch")), "chkStretch");
  chkMultiple16_ = named(new QCheckBox(tr("Force multiple of 16")), "chkMultiple16");
  spnOverlay_ = named(spinBox(1, 100), "spnOverlay");
  spnBottomMargin_ = named(spinBox(1, 480), "spnBottomMargin");
  pv4_3_ = named(new QRadioButton(tr("4 : 3")), "pv4_3");
  pv16_9_ = named(new QRadioButton(tr("16 : 9")), "pv16_9");
  // The upper limits of 720 and 480 are the ones fromMovieClicked clamps to; change them together.
  spnMovieRx_ = named(spinBox(1, 720), "spnMovieRx");
  spnMovieRy_ = named(spinBox(1, 480), "spnMovieRy");
  Button5_ = named(new QPushButton(tr("From movie...")), "Button5");
  chkClipBMP_ = named(new QCheckBox(tr("Clip BMPs")), "chkClipBMP");
  PAL_ = named(new QCheckBox(tr("PAL TV")), "PAL");
  chkForceEvenSizes_ = named(new QCheckBox(tr("Force even sizes")), "chkForceEvenSizes");
  chkMilliSec_ = named(new QCheckBox(tr("Use millisec in time code")), "chkMilliSec");
  miscGrid->addWidget(ShRefLines_, 0, 0, 1, 2);
  miscGrid->addWidget(chkStretch_, 1, 0);
  miscGrid->addWidget(chkMultiple16_, 1, 1);
  auto* insets = spacedRow();
  insets->addWidget(new QLabel(tr("Overlay (%)")));
  insets->addWidget(spnOverlay_);
  insets->addWidget(new QLabel(tr("Bottom margim")));
  insets->addWidget(spnBottomMargin_);
  miscGrid->addLayout(insets, 2, 0, 1, 2);
  // The aspect choice and the movie resolution are groups with captions of their own, as the radio buttons
  // belong together.
  auto* aspect = new QGroupBox(tr("Preview Aspect Ratio"));
  auto* aspectRow = new QHBoxLayout(aspect);
  aspectRow->setContentsMargins(6, 0, 6, 0);
  aspectRow->addWidget(pv4_3_);
  aspectRow->addWidget(pv16_9_);
  miscGrid->addWidget(aspect, 3, 0, 1, 2);
  auto* movie = new QGroupBox(tr("Movie resolution"));
  auto* movieRow = new QHBoxLayout(movie);
  movieRow->setContentsMargins(6, 0, 6, 0);
  movieRow->addWidget(spnMovieRx_);
  movieRow->addWidget(spnMovieRy_);
  movieRow->addWidget(Button5_);
  miscGrid->addWidget(movie, 4, 0, 1, 2);
  miscGrid->addWidget(chkClipBMP_, 5, 0);
  miscGrid->addWidget(chkForceEvenSizes_, 5, 1);
  miscGrid->addWidget(PAL_, 6, 0);
  miscGrid->addWidget(chkMilliSec_, 6, 1);
  column->addWidget(misc);

  Button3_ = named(new QPushButton(tr("Open SRT...")), "Button3");
  chkBatchMode_ = named(new QCheckBox(tr("Batch mode")), "chkBatchMode");
  Button2_ = named(new QPushButton(tr("Save SRT...")), "Button2");
  Button7_ = named(new QPushButton(tr("Find longest line in files...")), "Button7");
  auto* files = new QGridLayout;
  files->setVerticalSpacing(2);
  files->addWidget(Button3_, 0, 0);
  files->addWidget(chkBatchMode_, 0, 1);
  files->addWidget(Button2_, 0, 2);
  files->addWidget(Button7_, 1, 0, 1, 3);
  column->addLayout(files);

  column->addWidget(new QLabel(tr("Save BMP´s in:")));
  deBMPFolder_ = named(new QLineEdit, "deBMPFolder");
  auto* browse = new QToolButton;
  browse->setText(QStringLiteral("..."));
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(deBMPFolder_);
  folderRow->addWidget(browse);
  column->addLayout(folderRow);
  connect(browse, &QToolButton::clicked, this, [this] { chooseBitmapFolder(); });

  Button1_ = named(new QPushButton(tr("Render BMPs")), "Button1");
  Button6_ = named(new QPushButton(tr("Make Quib...")), "Button6");
  Button4_ = named(new QPushButton(tr("Mux PMF...")), "Button4");
  auto* actions = new QHBoxLayout;
  actions->addWidget(Button1_);
  actions->addWidget(Button6_);
  actions->addWidget(Button4_);
  column->addLayout(actions);
  // The upper bar counts the files of a batch and the lower one the rows of the current export.
  BatchProgress_ = named(new QProgressBar, "BatchProgress");
  FileProgress_ = named(new QProgressBar, "FileProgress");
  BatchProgress_->setFormat(tr("Batch Progress %p%"));
  FileProgress_->setFormat(tr("File Progress %p%"));
  BatchProgress_->setMaximumHeight(16);
  FileProgress_->setMaximumHeight(16);
  column->addWidget(BatchProgress_);
  column->addWidget(FileProgress_);
  column->addWidget(new QLabel(tr("Edit Subtitle")));
  EditSub_ = named(new QPlainTextEdit, "EditSub");
  EditSub_->setMinimumHeight(56);
  column->addWidget(EditSub_);
  connect(EditSub_, &QPlainTextEdit::textChanged, this, [this] { editorChanged(); });

  connect(Button1_, &QPushButton::clicked, this, [this] { exportBitmaps(); });
  connect(Button2_, &QPushButton::clicked, this, [this] { saveClicked(); });
  connect(Button3_, &QPushButton::clicked, this, [this] { openClicked(); });
  // The tool forms do not exist yet when this runs. The lambdas read the member pointers at the
  // click, by which time the constructor has made them. exec() holds the user in the form until it
  // is closed.
  connect(Button4_, &QPushButton::clicked, this, [this] { muxer_->exec(); });
  connect(Button5_, &QPushButton::clicked, this, [this] { fromMovieClicked(); });
  connect(Button6_, &QPushButton::clicked, this, [this] { makeQuib_->exec(); });
  connect(Button7_, &QPushButton::clicked, this, [this] { longestLineClicked(); });
  // Gives the panel, the screen and the table a first geometry before the settings are read. It
  // reads the aspect and multiple-of-16 controls, so it has to follow their creation.
  applyPreviewGeometry();
}

void MainWindow::connectSettingControls() {
  // activated comes from a user's choice and not from setCurrentIndex, so setComboColour can
  // change the entry without coming back here. It also fires when the current entry is picked
  // again.
  for (QComboBox* combo : {cmbBkgColor_, cmbOutLineColor_, cmbSubTitleColor_, cmbRefLinesColor_})
    connect(combo, &QComboBox::activated, this, [this, combo](int index) { colourPicked(combo, index); });
  connect(cmbFontName_, &QFontComboBox::currentFontChanged, this, [this] { settingChanged(cmbFontName_); });
  connect(cbCharset_, &QComboBox::currentIndexChanged, this, [this] { settingChanged(cbCharset_); });
  // valueChanged fires for setValue too, so the sizes that fromMovieClicked enters take the same
  // path as typed ones.
  for (QSpinBox* spin : {spnFontsize_, spnOutlineWidth_, spnOverlay_, spnBottomMargin_, spnMovieRx_, spnMovieRy_})
    connect(spin, &QSpinBox::valueChanged, this, [this, spin] { settingChanged(spin); });
  // "Force even sizes" and "Use millisec in time code" matter only to the export, which reads them itself.
  for (QCheckBox* check : {chkBUseBoldFont_, chkPlainText_, chkCenterDialogs_, ShRefLines_, chkStretch_, chkMultiple16_,
                           chkClipBMP_, PAL_})
    connect(check, &QCheckBox::toggled, this, [this, check] { settingChanged(check); });
  for (QRadioButton* radio : {pv4_3_, pv16_9_})
    connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
      // A change of aspect toggles both buttons, one off and one on. Passing on only the one
      // switched on gives one redraw instead of two.
      if (on) settingChanged(radio);
    });
}

// Each colour entry carries its value as item data, which setComboColour searches and comboColour
// returns; the texts are for the user alone.
void MainWindow::fillColourCombo(QComboBox* combo) {
  auto add = [combo](const QString& text, core::Colour colour) {
    QPixmap swatch(12, 12);
    swatch.fill(qColour(colour));
    combo->addItem(QIcon(swatch), text, QVariant::fromValue<uint>(colour));
  };
  for (const core::NamedColour& named : core::namedColours())
    add(QString::fromLatin1(named.name.data(), static_cast<int>(named.name.size())), named.value);
  add(tr("Outline Color"), 0x202020);
  // Has to stay the last entry: setComboColour, comboColour and colourPicked all take count() - 1
  // to be this one.
  combo->addItem(tr("Custom..."), QVariant::fromValue<int>(kCustomColour));
}

// Selects the entry with this colour, adding one if there is none. An added colour is found by the
// next search, so asking for it twice makes no second entry.
void MainWindow::setComboColour(QComboBox* combo, core::Colour colour) {
  for (int i = 0; i < combo->count() - 1; ++i) {
    if (combo->itemData(i).toUInt() == colour) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  QPixmap swatch(12, 12);
  swatch.fill(qColour(colour));
  // The new entry takes the place of "Custom..." and pushes it down: with 20 entries it is
  // inserted at 19, "Custom..." moves to 20, and 19 is selected.
  const int at = combo->count() - 1;
  combo->insertItem(at, QIcon(swatch), fromUtf8(core::colourToText(colour)), QVariant::fromValue<uint>(colour));
  combo->setCurrentIndex(at);
}

// Gives 0 if nothing is selected or if "Custom..." is, as neither has a colour.
core::Colour MainWindow::comboColour(const QComboBox* combo) const {
  const int index = combo->currentIndex();
  return index >= 0 && index < combo->count() - 1 ? combo->itemData(index).toUInt() : 0;
}

// Turns a choice of "Custom..." into a real colour entry first, since settingChanged afterwards
// reads the colour back from the combo.
void MainWindow::colourPicked(QComboBox* combo, int index) {
  core::Colour* variable = combo == cmbBkgColor_        ? &settings_.backGroundColor
                           : combo == cmbOutLineColor_  ? &settings_.outLineColor
                           : combo == cmbSubTitleColor_ ? &settings_.subtitleColor
                                                        : &settings_.refLinesColor;
  if (index == combo->count() - 1) {
    const std::optional<core::Colour> chosen = context_.dialogs->chooseColour(this, *variable);
    // A cancelled dialog gives no colour, and the combo then returns to the colour in use instead
    // of resting on "Custom...".
    setComboColour(combo, chosen.value_or(*variable));
  }
  settingChanged(combo);
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window is shown again after being hidden, and loading the settings a second time would empty
  // the table and drop the user's edits.
  if (shownOnce_) return;
  shownOnce_ = true;
  setWindowTitle(QString::fromLatin1(kCaption));
  loadSettings();
}

// Copies the stored settings into settings_ and the controls, then resets the window to the state
// with no file open.
void MainWindow::loadSettings() {
  // Every setter below may emit a change signal. While this is set, settingChanged returns at
  // once, so nothing is written back or drawn from half-loaded controls.
  loading_ = true;
  const core::RenderSettings s = core::loadSettings(context_.userSettingsPath, context_.programSettingsPath);
  settings_ = s;
  PAL_->setChecked(s.palMode);
  ShRefLines_->setChecked(s.refLines);
  pv4_3_->setChecked(s.aspect4to3);
  // The two buttons exclude each other, so a file that sets both ratios comes out as 4 : 3.
  pv16_9_->setChecked(s.aspect16to9 && !s.aspect4to3);
  chkMultiple16_->setChecked(s.multipleOf16);
  chkForceEvenSizes_->setChecked(s.forceEvenSizes);
  chkMilliSec_->setChecked(s.useMilliSec);
  chkCenterDialogs_->setChecked(s.centerDialogs);
  chkBUseBoldFont_->setChecked(s.forceBold);
  chkPlainText_->setChecked(s.usePlainText);
  // An index outside the list falls back to the default charset, since applyCharset looks the
  // charset up by the combo's index.
  cbCharset_->setCurrentIndex(s.subCharset >= 0 && s.subCharset < core::kCharsetCount ? s.subCharset
                                                                                      : core::kDefaultCharsetIndex);
  // Called by hand because settingChanged is held back here. It stores the index after the
  // fallback, and it must follow the loading of chkPlainText_, which it may have to tick again.
  applyCharset();
  setComboColour(cmbBkgColor_, s.backGroundColor);
  setComboColour(cmbOutLineColor_, s.outLineColor);
  setComboColour(cmbSubTitleColor_, s.subtitleColor);
  setComboColour(cmbRefLinesColor_, s.refLinesColor);
  cmbFontName_->setCurrentFont(QFont(fromUtf8(s.subtitleFontName)));
  spnOutlineWidth_->setValue(s.outLineWidth);
  spnFontsize_->setValue(s.subTitleSize);
  // Decides the final state of this check box, which was first set from refLines above; preview is
  // the value composePreview looks at.
  ShRefLines_->setChecked(s.preview);
  spnOverlay_->setValue(s.overlay);
  spnBottomMargin_->setValue(s.bottomMargin);
  spnMovieRx_->setValue(s.movieResX);
  spnMovieRy_->setValue(s.movieResY);
  // The folder of the last session is saved but not offered again: every session chooses its own.
  deBMPFolder_->clear();
  chkClipBMP_->setChecked(s.clipBMPs);
  chkStretch_->setChecked(s.stretchMovieBox);
  loading_ = false;
  // The preview keeps the height the file gives; only a later aspect choice sets it from the radio buttons.
  placePreview(core::previewGeometryOf(settings_.screenY));
  model_.setRows({});
  loaded_ = false;
  syncing_ = true;
  EditSub_->clear();
  syncing_ = false;
  clearPreview();
}

// A failure to save is reported but does not keep the window open: the event still goes to the
// base class.
void MainWindow::closeEvent(QCloseEvent* event) {
  try {
    core::saveSettings(currentSettings(), context_.userSettingsPath);
  } catch (const core::GuiError& error) {
    context_.dialogs->error(this, tr("The settings could not be saved.\n%1").arg(fromUtf8(error.what())));
  }
  QWidget::closeEvent(event);
}

// Starts from settings_, which settingChanged keeps up to date for colours, font, sizes and
// margins, and takes the rest from the controls at the moment of the call. A new setting needs a
// place in one of the two, or its control has no effect on rendering, export and saving.
core::RenderSettings MainWindow::currentSettings() const {
  core::RenderSettings s = settings_;
  s.palMode = PAL_->isChecked();
  s.refLines = ShRefLines_->isChecked();
  s.aspect4to3 = pv4_3_->isChecked();
  s.aspect16to9 = pv16_9_->isChecked();
  s.multipleOf16 = chkMultiple16_->isChecked();
  s.forceEvenSizes = chkForceEvenSizes_->isChecked();
  s.useMilliSec = chkMilliSec_->isChecked();
  s.centerDialogs = chkCenterDialogs_->isChecked();
  s.forceBold = chkBUseBoldFont_->isChecked();
  s.usePlainText = chkPlainText_->isChecked();
  s.bmpFolder = toUtf8(deBMPFolder_->text());
  s.subCharset = cbCharset_->currentIndex();
  return s;
}

void MainWindow::applyCharset() {
  settings_.subCharset = cbCharset_->currentIndex();
  // Ticks the box but does not clear it: going back to a charset without this need leaves plain
  // text on.
  if (core::charsetAt(settings_.subCharset).forcesPlainText) chkPlainText_->setChecked(true);
}

// Stores the value of the control that changed, then redraws. Controls without a line here, such
// as the bold and PAL boxes, still cause the redraw, and currentSettings picks up their state.
void MainWindow::settingChanged(QObject* sender) {
  if (loading_) return;
  if (sender == cmbBkgColor_) settings_.backGroundColor = comboColour(cmbBkgColor_);
  if (sender == cmbOutLineColor_) settings_.outLineColor = comboColour(cmbOutLineColor_);
  if (sender == cmbSubTitleColor_) settings_.subtitleColor = comboColour(cmbSubTitleColor_);
  if (sender == cmbRefLinesColor_) settings_.refLinesColor = comboColour(cmbRefLinesColor_);
  if (sender == cmbFontName_) settings_.subtitleFontName = toUtf8(cmbFontName_->currentFont().family());
  if (sender == spnFontsize_) settings_.subTitleSize = spnFontsize_->value();
  if (sender == spnOutlineWidth_) settings_.outLineWidth = spnOutlineWidth_->value();
  if (sender == spnOverlay_) settings_.overlay = spnOverlay_->value();
  if (sender == spnBottomMargin_) settings_.bottomMargin = spnBottomMargin_->value();
  if (sender == spnMovieRx_) settings_.movieResX = spnMovieRx_->value();
  if (sender == spnMovieRy_) settings_.movieResY = spnMovieRy_->value();
  if (sender == ShRefLines_) settings_.preview = ShRefLines_->isChecked();
  if (sender == chkStretch_) settings_.stretchMovieBox = chkStretch_->isChecked();
  if (sender == chkClipBMP_) settings_.clipBMPs = chkClipBMP_->isChecked();
  if (sender == cbCharset_) applyCharset();
  // Comes before the redraw, because it changes screenY and with it the height of the image to be
  // drawn.
  if (sender == pv4_3_ || sender == pv16_9_ || sender == chkMultiple16_) applyPreviewGeometry();
  if (loaded_ && selectedRow() >= 0) {
    renderSelected();
  } else {
    clearPreview();
  }
}

// Works out the layout from the controls, unlike loadSettings, which derives it from the stored
// height.
void MainWindow::applyPreviewGeometry() {
  settings_.multipleOf16 = chkMultiple16_->isChecked();
  placePreview(core::previewGeometry(pv16_9_->isChecked(), chkMultiple16_->isChecked()));
}

// Panel and table share the left strip, so their heights and the table's top come from one
// PreviewGeometry and must be applied together. The width of the screen stays as it is in
// settings_.
void MainWindow::placePreview(const core::PreviewGeometry& g) {
  settings_.screenY = g.screenY;
  PreviewPanel_->setGeometry(kPanelLeft, kPanelTop, kPanelWidth, g.panelHeight);
  Screen_->resize(settings_.screenX, settings_.screenY);
  SubTitleTable_->setGeometry(kPanelLeft, g.tableTop, kPanelWidth, g.tableHeight);
}

// Gives -1 if no row is current. Sorting is off in the table, so the number serves directly as an
// index into model_.rows().
int MainWindow::selectedRow() const {
  const QModelIndex current = SubTitleTable_->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// A row outside the table is ignored, which lets callers pass on the result of rowOfNumber
// unchecked. Moving to another row fires currentRowChanged, and rowChanged then fills the editor
// and the preview.
void MainWindow::selectRow(int row) {
  if (row < 0 || row >= model_.rowCount()) return;
  const QModelIndex index = model_.index(row, 0);
  SubTitleTable_->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  SubTitleTable_->scrollTo(index);
}

void MainWindow::showPreview(const core::RenderedSubtitle* rendered) {
  preview_ = composePreview(currentSettings(), rendered);
  Screen_->resize(preview_.size());
  Screen_->setPixmap(QPixmap::fromImage(preview_));
}

void MainWindow::clearPreview() { showPreview(nullptr); }

// Draws the selected row from the model's text, not the editor's, so an edit has to be stored
// first, as editorChanged does. If rendering fails, the preview is emptied before the message, so
// no older picture stays beside it.
void MainWindow::renderSelected() {
  const int row = selectedRow();
  if (row < 0) return clearPreview();
  const core::SubtitleRow& subtitle = model_.rows()[static_cast<size_t>(row)];
  try {
    const core::RenderedSubtitle rendered = renderer_.render(subtitle.text, subtitle.lines, currentSettings());
    showPreview(&rendered);
  } catch (const core::GuiError& error) {
    clearPreview();
    context_.dialogs->error(this, fromUtf8(error.what()));
  }
}

void MainWindow::rowChanged() {
  if (!loaded_) return;
  const int row = selectedRow();
  if (row < 0) return;
  // setPlainText emits textChanged. Without the flag editorChanged would store the text it has
  // just been given and render the row a second time.
  syncing_ = true;
  EditSub_->setPlainText(QString::fromStdU16String(model_.rows()[static_cast<size_t>(row)].text));
  syncing_ = false;
  renderSelected();
}

void MainWindow::editorChanged() {
  if (syncing_ || !loaded_) return;
  const int row = selectedRow();
  if (row < 0) return;
  // A block is one line of the editor, so the block count is the row's line count: "a" and "b" on
  // two lines are stored as "a\r\nb" with 2. An empty editor still counts as 1.
  model_.setRowText(row, tableText(EditSub_->toPlainText()), EditSub_->document()->blockCount());
  renderSelected();
}

QString MainWindow::bitmapFolder() const { return deBMPFolder_->text(); }
void MainWindow::setBitmapFolder(const QString& folder) { deBMPFolder_->setText(folder); }
// Kept in settings_, where runTilvex looks for it; a batch sets it to the bitmap folder.
void MainWindow::setQuibDir(const QString& folder) { settings_.quibDir = toUtf8(folder); }
QString MainWindow::quibDir() const { return fromUtf8(settings_.quibDir); }

void MainWindow::pumpEvents() {
  // Often enough to keep the window painted, seldom enough not to slow a long export down.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // At most one pass of the event loop in 50 ms, or about 20 a second, however many rows go by in
  // that time.
  if (now - lastPump_ < 50) return;
  lastPump_ = now;
  QCoreApplication::processEvents();
}

// Reads a file into the table and reports any error itself. None means nothing could be read and
// the window is as before; Partly means an error came with the rows read up to it, possibly zero;
// Whole means no error.
MainWindow::Opened MainWindow::openSubtitle(const QString& path) {
  core::SubtitleFile file;
  try {
    file = core::readSubtitleFile(toUtf8(path), cbCharset_->currentIndex());
  } catch (const core::GuiError& error) {
    context_.dialogs->error(this, fromUtf8(error.what()));
    return Opened::None;
  }
  // From here on the window is the new file's, whatever it gave: no text of the previous file stays in view.
  const int32_t longest = file.longestRow;
  // The count is needed for the message at the end, and the next line moves the rows out of file.
  const size_t read = file.rows.size();
  model_.setRows(std::move(file.rows));
  lastOpened_ = path;
  // Has to be set before selectRow below, because rowChanged does nothing until a file is loaded
  // and the editor and preview would stay empty.
  loaded_ = true;
  // Keeps the clearing of the editor from being taken as an edit that empties a row.
  syncing_ = true;
  EditSub_->clear();
  syncing_ = false;
  clearPreview();
  SubTitleTable_->setFocus();
  // longestRow is a subtitle number, not a position, so the model looks up its row. With 0 or less
  // no row is selected and the preview stays blank.
  if (longest > 0) selectRow(model_.rowOfNumber(longest));
  if (!file.error) return Opened::Whole;
  QString message = fromUtf8(*file.error);
  // The path is put in front only if the message does not name it already.
  if (!message.contains(path)) message = path + '\n' + message;
  if (read == 1) message += tr("\nThe subtitle before it is shown.");
  // With 12 rows read this says "The 12 subtitles before it are shown."; one row has the wording
  // above, and with none nothing is added.
  if (read > 1) message += tr("\nThe %1 subtitles before it are shown.").arg(read);
  context_.dialogs->error(this, message);
  return Opened::Partly;
}

// Without batch mode it opens one file and proposes that file's folder for the bitmaps. In batch
// mode it opens, exports and runs the tool for each chosen file in turn, and the first failure
// ends the batch.
void MainWindow::openClicked() {
  const QString filter = tr("Supported Files (*.srt *.ssa);;SubRip Files (*.srt);;Sub Station Alfa (*.ssa)");
  const auto editingCaption = [](const QString& path) {
    return tr("%1 (Editing File: %2)").arg(QString::fromLatin1(kCaption), fromUtf8(core::fileNameOf(toUtf8(path))));
  };
  if (!chkBatchMode_->isChecked()) {
    const QString path = context_.dialogs->openFile(this, tr("Select subtitle file..."), filter);
    if (path.isEmpty()) return;
    if (openSubtitle(path) == Opened::None) return;
    deBMPFolder_->setText(fromUtf8(core::folderOf(toUtf8(path))) + '/');
    setWindowTitle(editingCaption(path));
    return;
  }
  // In a batch the folder is not taken from the opened files, so it must be given before any is
  // chosen.
  if (deBMPFolder_->text().trimmed().isEmpty()) {
    context_.dialogs->error(this,
                            tr("Bitmaps destination folder is empty.\r\nPlease, select one before use batch mode."));
    deBMPFolder_->setFocus();
    return;
  }
  const QStringList paths = context_.dialogs->openFiles(this, tr("Select subtitle file..."), filter);
  if (paths.isEmpty()) return;
  // runTilvex reads this option from the form and passes it on with the list of bitmaps. It is not
  // switched back when the batch ends.
  makeQuib_->setDeleteBitmaps(true);
  // Bitmaps, time codes and the tool's output share one folder in a batch, so runTilvex can find
  // the time code file by its name alone.
  setQuibDir(deBMPFolder_->text());
  // A range of 0 to 0 would make the bar a busy indicator: the bar counts the files done instead.
  BatchProgress_->setRange(0, static_cast<int>(paths.size()));
  for (int i = 0; i < paths.size(); ++i) {
    // Shows the files finished so far: with four files 0, 1, 2 and 3, and 4 is set after the loop.
    // A batch that stops early leaves the bar at the number done.
    BatchProgress_->setValue(i);
    QCoreApplication::processEvents();
    const Opened opened = openSubtitle(paths[i]);
    if (opened != Opened::None) setWindowTitle(editingCaption(paths[i]));
    // A file not read whole stops the batch (after its message), before anything of it is exported.
    if (opened != Opened::Whole) return;
    QCoreApplication::processEvents();
    // Works on what openSubtitle has just put into model_ and lastOpened_.
    const std::optional<core::ExportResult> exported = exportBitmaps();
    if (!exported) return;
    QCoreApplication::processEvents();
    if (!runTilvex(fromUtf8(core::fileNameOf(exported->timecodeFile)), exported->bitmaps)) return;
  }
  BatchProgress_->setValue(static_cast<int>(paths.size()));
}

// Exports all rows of the table, edits included, with the settings of the moment. Returns nothing
// after a failure, which has then already been reported, so callers just stop.
std::optional<core::ExportResult> MainWindow::exportBitmaps() {
  core::ExportRequest request;
  request.rows = model_.rows();
  request.settings = currentSettings();
  request.folder = toUtf8(deBMPFolder_->text().trimmed());
  // Takes off one closing slash, such as the one openClicked adds: "/a/b/" becomes "/a/b". The
  // size check keeps the root "/" from turning into an empty path.
  if (request.folder.size() > 1 && request.folder.back() == '/') request.folder.pop_back();
  request.subtitlePath = toUtf8(lastOpened_);
  request.stamp = core::currentStamp();
  // The rows done; never a range of 0 to 0, which would make the bar a busy indicator.
  FileProgress_->setRange(0, std::max(1, static_cast<int>(request.rows.size())));
  FileProgress_->setValue(0);
  try {
    // Called back with the row's position during the export; it moves the bar and lets the window
    // repaint.
    core::ExportResult result = core::exportSubtitles(request, renderer_, [this](size_t row, size_t) {
      FileProgress_->setValue(static_cast<int>(row));
      pumpEvents();
    });
    // With no rows the range is 0 to 1, so even an empty export ends with a full bar.
    FileProgress_->setValue(FileProgress_->maximum());
    // The export has used the same renderer_ as the preview; the selected row is rendered afresh
    // once it is done.
    if (loaded_) renderSelected();
    return result;
  } catch (const core::GuiError& error) {
    context_.dialogs->error(this, fromUtf8(error.what()));
    return std::nullopt;
  }
}

// Runs the tool on a time code file in the quib folder and returns whether that worked. Every
// refusal shows a message first, so the batch can stop without adding its own.
bool MainWindow::runTilvex(const QString& timecodeName, const std::vector<std::string>& bitmaps) {
  const std::string quibDir = settings_.quibDir;
  const std::string name = toUtf8(timecodeName);
  if (quibDir.empty() || !platform::isDirectory(quibDir)) {
    context_.dialogs->error(this, tr("The output folder \"%1\" does not exist.").arg(fromUtf8(quibDir)));
    return false;
  }
  const core::ProgramRun run = core::tilvexRun(context_.programFolder, quibDir, name);
  // Relies on core::tilvexRun placing the time code path second among the arguments; a change of
  // their order there must be followed here.
  const std::string timecodePath = run.arguments[1];
  // The files to remove are settled before the run, from what the export wrote or the list the tool reads.
  const std::vector<std::string> files = bitmaps.empty() ? core::bitmapsListedIn(timecodePath) : bitmaps;
  core::ProgramResult result;
  try {
    result = context_.runner->run(this, run);
  } catch (const platform::ProcessStartError& error) {
    // This text is decoded with the system's local encoding, unlike the messages of GuiError,
    // which are read as UTF-8.
    context_.dialogs->error(this, QString::fromLocal8Bit(error.what()));
    return false;
  }
  // Lets the window repaint after the run before the results are dealt with.
  QCoreApplication::processEvents();
  const core::TilvexOutcome outcome =
      core::finishTilvexRun(result, core::quibFileOf(quibDir, name), timecodePath, files, makeQuib_->deleteBitmaps());
  // Message and success are separate: a message is shown even for an outcome that counts as
  // succeeded.
  if (!outcome.message.empty()) context_.dialogs->error(this, fromUtf8(outcome.message));
  return outcome.succeeded;
}

// Writes the rows of the model, which editorChanged keeps current, so the editor need not be read
// here. lastOpened_ is left as it is, and exports go on using the path of the opened file.
void MainWindow::saveClicked() {
  const QString path =
      context_.dialogs->saveFile(this, tr("Save as..."), tr("SubRip Files. (*.srt)"), QStringLiteral("srt"));
  if (path.isEmpty()) return;
  try {
    core::writeSrt(toUtf8(path), model_.rows());
    // Reached only if writeSrt did not throw, so a failed save leaves the old title.
    setWindowTitle(tr("Editando a Legenda: %1").arg(fromUtf8(core::fileNameOf(toUtf8(path)))));
  } catch (const core::GuiError& error) {
    context_.dialogs->error(this, fromUtf8(error.what()));
  }
}

// Searches the chosen files with the charset now selected and offers to open the one that holds
// the longest subtitle.
void MainWindow::longestLineClicked() {
  const QStringList paths =
      context_.dialogs->openFiles(this, tr("Select subtitle file..."), tr("SubRip Files (*.srt)"));
  if (paths.isEmpty()) return;
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(toUtf8(path));
  const std::optional<core::LongestLine> longest = core::findLongestLine(files, cbCharset_->currentIndex());
  // Without a result it ends quietly, with no message from here.
  if (!longest) return;
  const QString name = fromUtf8(core::fileNameOf(longest->path));
  if (!context_.dialogs->question(
          this, tr("Longest subtitle is subtitle #%1 in file \"%2\" with %3 chars.\r\nOpen subtitle file?")
                    .arg(longest->subtitle)
                    .arg(name)
                    .arg(longest->length)))
    return;
  if (openSubtitle(fromUtf8(longest->path)) == Opened::None) return;
  setWindowTitle(tr("Editing File: %1").arg(name));
  // openSubtitle has already selected the row it found longest; this makes sure it is the one
  // named in the question. If they are the same, the row does not change and nothing is drawn
  // again.
  selectRow(model_.rowOfNumber(longest->subtitle));
}

void MainWindow::fromMovieClicked() {
  const QString path = context_.dialogs->openFile(this, tr("Select movie file..."), tr("AVI Files (*.avi)"));
  if (path.isEmpty()) return;
  const std::optional<AviFrameSize> size = probeAviFrameSize(toUtf8(path));
  if (!size) {
    context_.dialogs->error(this, tr("\"%1\" is not an AVI file with a readable main header.").arg(path));
    return;
  }
  // Clamped while still unsigned, so a huge value in the file cannot turn negative in the cast.
  // Width and height are cut separately: 1920 by 1080 becomes 720 by 480. A 0 is raised to 1 by
  // the spin box.
  spnMovieRx_->setValue(static_cast<int>(std::min<uint32_t>(size->width, 720)));
  spnMovieRy_->setValue(static_cast<int>(std::min<uint32_t>(size->height, 480)));
}

void MainWindow::chooseBitmapFolder() {
  const QString folder = context_.dialogs->chooseFolder(this, tr("Select Folder to save BMP's"), deBMPFolder_->text());
  // An empty answer leaves the folder as it was.
  if (!folder.isEmpty()) deBMPFolder_->setText(folder);
}

}  // namespace rendsy::forms
