/*
 * Drives the main window and its tool form through their widgets and checks what appears on screen
 * and on disk. FormFixture gives each test a temporary folder, scripted dialogs and a runner that
 * records program runs instead of starting them. A test queues the dialog answers first, then
 * clicks, then reads the table, the preview image, the recorded errors or the output folder. No
 * real tool runs: where a test needs its effect, an onRun lambda writes the output file or returns
 * the exit code.
 */
#include "gui/forms/main_window.h"
#include "gui/core/file_io.h"
#include "gui/core/ini_file.h"
#include "gui/core/settings.h"
#include "gui/core/subtitle_files.h"
#include "gui/forms/make_quib_form.h"
#include "platform/byte_order.h"
#include "platform/process.h"
#include "platform/sanitizers.h"
#include "platform/temp_file.h"
#include "tests/common/folder_listing.h"
#include "tests/gui/forms/form_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>

namespace {

using namespace rendsy;

std::string fixture(const char* name) { return std::string(PEMU_TEST_DATA_DIR) + "/text/" + name; }

class FormFixture : public testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the window, since Qt aborts when a widget is constructed without a
    // QApplication.
    formtest::ensureApplication();
    folder = platform::createTempDirectory("gui_forms");
    // Separate from the folder that holds the input files, so a listing of it shows just what
    // exports and tool runs wrote.
    out = folder + "/out";
    ::mkdir(out.c_str(), 0700);
    startWindow();
  }
  // A new main window, which reads the settings file as it is now.
  void startWindow() {
    // Both settings paths lie inside the test's folder, so a run neither reads nor changes the
    // settings of the person running it. The window gets plain pointers to the dialogs and the
    // runner, which therefore have to outlive it.
    window = std::make_unique<forms::MainWindow>(
        forms::MainWindowContext{&dialogs, &runner, "/opt/pemu/bin", settingsPath(), folder + "/RENDSY.ini"});
    window->show();
  }
  // SetUp does not create the config folders, so whatever saves the settings has to make them.
  std::string settingsPath() const { return folder + "/config/rendsy/RENDSY.ini"; }
  void TearDown() override {
    // The window goes before the folder that its settings and files live in.
    window.reset();
    platform::removeTree(folder);
  }

  // Finds a widget by its Qt object name. The compiler does not check these names, so renaming a
  // widget in the form shows up here as a failed expectation, with the name in the message.
  template <typename Widget>
  Widget* child(const char* name) {
    Widget* widget = window->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // QPushButton::click emits its signal before it returns, so with directly connected slots the
  // results can be checked on the next line. On a disabled button it does nothing.
  void click(const char* button) { child<QPushButton>(button)->click(); }

  // Pixels of one colour in the preview.
  int pixelsOf(QRgb colour) const {
    // The mask in the loop drops the alpha byte, and the match is exact: blended pixels at the
    // edge of a letter count for neither the face nor the background colour.
    const QImage image = window->previewImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
  }

  std::string folder;
  std::string out;
  formtest::FakeDialogs dialogs;
  formtest::RecordingRunner runner;
  // Declared last, so that it is destroyed before the dialogs and the runner it points to even
  // without the reset in TearDown.
  std::unique_ptr<forms::MainWindow> window;
};
// The three derived classes add nothing; they give the tests separate suite names over one
// fixture.
class MainWindow : public FormFixture {};
class BatchMode : public FormFixture {};
class MakeQuib : public FormFixture {};

TEST_F(MainWindow, FirstStartShowsTheDefaultPreviewAndClosingWritesTheSettings) {
  EXPECT_EQ(window->windowTitle(), "rendsy Build 1.0.4.20");
  EXPECT_EQ(window->size(), QSize(1019, 697));
  const QImage preview = window->previewImage();
  EXPECT_EQ(preview.size(), QSize(720, 540));
  // All 388800 pixels are background: without a subtitle not even the reference lines, which are
  // on by default, are drawn.
  EXPECT_EQ(pixelsOf(qRgb(0x20, 0x20, 0x20)), 720 * 540);
  EXPECT_EQ(window->table().rowCount(), 0);
  EXPECT_EQ(child<QSpinBox>("spnOutlineWidth")->value(), 2);
  EXPECT_EQ(child<QSpinBox>("spnBottomMargin")->value(), 50);
  // Closing hides the window but does not destroy it, so its settings can still be asked for
  // below.
  window->close();
  const std::string written = core::readWholeFile(settingsPath());
  // The text is compared with the window's own settings, then parsed back, so a writer and a
  // reader that disagree are noticed too.
  EXPECT_EQ(written, core::settingsToIni(window->currentSettings()).text());
  EXPECT_EQ(core::settingsFromIni(core::IniFile::parse(written)).screenY, 540);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(MainWindow, OpeningAnSrtFillsTheTableAndEditingARowUpdatesThePreview) {
  // The answer has to be queued before the click; with an empty queue the dialog would count as
  // cancelled and nothing would load.
  dialogs.files = {QString::fromStdString(fixture("utf8_bom_crlf.srt"))};
  click("Button3");
  ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
  EXPECT_GE(window->table().rowCount(), 4);
  EXPECT_EQ(window->windowTitle(), "rendsy Build 1.0.4.20 (Editing File: utf8_bom_crlf.srt)");
  // Opening a file also sets the bitmap folder to the file's own folder, with a closing slash.
  // Tests that export to another folder have to enter it after opening.
  EXPECT_EQ(child<QLineEdit>("deBMPFolder")->text().toStdString(), std::string(PEMU_TEST_DATA_DIR) + "/text/");
  // The longest subtitle is selected and drawn: white face pixels on the background.
  const int before = pixelsOf(qRgb(255, 255, 255));
  EXPECT_GT(before, 100);

  window->selectRow(0);
  auto* editor = child<QPlainTextEdit>("EditSub");
  EXPECT_EQ(editor->toPlainText(), "Hello, world.");
  const QImage first = window->previewImage();
  // setPlainText emits textChanged at once, so the row and the preview can be checked without
  // running the event loop.
  editor->setPlainText("A much longer first line\nand a second one");
  // The editor separates lines with \n, the table with \r\n.
  EXPECT_EQ(window->table().rows()[0].text, u"A much longer first line\r\nand a second one");
  EXPECT_EQ(window->table().rows()[0].lines, 2);
  EXPECT_NE(window->previewImage(), first);
  // Selecting another row shows that row, and leaves the edited one as edited.
  window->selectRow(1);
  EXPECT_EQ(editor->toPlainText(), "<i>Two lines,</i>\nthe second one <b>in bold</b>.");
  EXPECT_EQ(window->table().rows()[0].lines, 2);
}

TEST_F(MainWindow, RenderBmpsWritesTheFilesAndTheWindowIsGrabbed) {
  formtest::copyFile(fixture("utf8_bom_crlf.srt"), folder + "/movie.srt");
  dialogs.files = {QString::fromStdString(folder + "/movie.srt")};
  click("Button3");
  // Small enough for the fixture's longest line to fit the TV frame.
  child<QSpinBox>("spnFontsize")->setValue(14);
  // Comes after the click on Button3, which would otherwise overwrite it with the folder of the
  // opened file.
  child<QLineEdit>("deBMPFolder")->setText(QString::fromStdString(out));
  click("Button1");
  ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
  const std::vector<std::string> files = folderListing(out);
  // One bitmap for each row, and the timecode file.
  ASSERT_EQ(files.size(), window->table().rows().size() + 1);
  // The names come from the opened file. The dot sorts before the digit 0, which puts movie.sub
  // ahead of the numbered bitmaps.
  EXPECT_EQ(files.front(), "movie.sub");
  EXPECT_EQ(files[1], "movie00001.bmp");

  window->selectRow(2);
  const QString png = QStringLiteral(PEMU_TEST_OUTPUT_DIR "/rendsy_main_window.png");
  EXPECT_TRUE(window->grab().save(png));
  // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
  // the captions at fault.
  EXPECT_EQ(formtest::clippedCaptions(window.get()), std::vector<std::string>{});
}

// The table's columns have their fixed widths and still show a five-digit number, the times and their captions
// whole.
TEST_F(MainWindow, TableColumnsShowTheirTextsWhole) {
  // A five-digit number and full-length times are the widest texts these columns are meant to
  // hold.
  core::SubtitleRow row = core::makeRow(99999, "23:59:58,000", "23:59:59,999", {u"Text"});
  window->table().setRows({row});
  auto* table = child<QTableView>("SubTitleTable");
  const int widths[] = {40, 80, 80, 80, 391, 37};
  const QFontMetrics metrics(table->font());
  // Mirrors the room an item view keeps free: the focus margin and 1 pixel on both sides, and 1
  // for the grid line. With a focus margin of 2 that is 2 * 3 + 1 = 7, which leaves 73 of an
  // 80-pixel column for the text.
  const int cellMargin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 1;
  const int captionMargin = 2 * table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table);
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(table->columnWidth(column), widths[column]);
    const QString caption = window->table().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString cell = window->table().index(0, column).data().toString();
    // elidedText returns its argument unchanged when it fits the given width, so equality means
    // that no ellipsis was needed.
    EXPECT_EQ(metrics.elidedText(caption, Qt::ElideRight, widths[column] - captionMargin), caption);
    EXPECT_EQ(metrics.elidedText(cell, Qt::ElideRight, widths[column] - cellMargin), cell);
  }
}

TEST_F(MainWindow, ThePreviewKeepsTheHeightOfTheSettingsFile) {
  // The window from SetUp has already read its settings, so it is replaced by one that starts
  // after the file is written.
  window.reset();
  core::RenderSettings saved;
  saved.screenY = 480;
  core::saveSettings(saved, settingsPath());
  startWindow();
  EXPECT_EQ(window->previewImage().size(), QSize(720, 480));
  EXPECT_EQ(window->currentSettings().screenY, 480);
  EXPECT_EQ(child<QWidget>("Screen")->size(), QSize(720, 480));
  EXPECT_EQ(child<QWidget>("SubTitleTable")->geometry().top(), 500);
  // An aspect choice sets the height from the buttons again.
  window->findChild<QWidget*>("pv16_9")->setProperty("checked", true);
  // 720 * 9 / 16 = 405.
  EXPECT_EQ(window->previewImage().size(), QSize(720, 405));
  window->close();
  EXPECT_EQ(core::loadSettings(settingsPath(), "").screenY, 405);
}

// A subtitle of one line of a megabyte: after it is loaded, repaints and choosing another row take no time that
// grows with the text (only an edit of that text may).
TEST_F(MainWindow, AOneMegabyteLineLoadsAndTheWindowAnswers) {
  std::string text = "1\r\n00:00:01,000 --> 00:00:02,000\r\nshort\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n";
  // 131072 copies of 8 characters make 1048576, exactly one megabyte.
  for (int i = 0; i < 1024 * 1024 / 8; ++i) text += "long is ";
  text += "\r\n\r\n3\r\n00:00:05,000 --> 00:00:06,000\r\nshort\r\n";
  core::writeFileReplacing(folder + "/long.srt", text);
  dialogs.files = {QString::fromStdString(folder + "/long.srt")};
  click("Button3");
  ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
  ASSERT_EQ(window->table().rowCount(), 3);
  // Qt counts the closing paragraph mark as a character, so the row holds 1048575: the blank at
  // the end of the line was dropped on reading.
  EXPECT_EQ(child<QPlainTextEdit>("EditSub")->document()->characterCount(), 1024 * 1024) << "the long row is shown";
  QApplication::processEvents();

  // The clock starts after loading and the pending events, so neither counts against the limit.
  QElapsedTimer answering;
  answering.start();
  // grab paints the window before it returns, which makes the cost of a repaint measurable here.
  window->grab();
  window->grab();
  window->selectRow(2);
  QApplication::processEvents();
  window->grab();
  // Generous: it takes a few tens of milliseconds here (a few hundred under the sanitizers, which slow every line
  // of Qt's layout several times over, hence their larger bound); a table that lays out the whole text takes about
  // a second for each repaint, several under the sanitizers.
#if defined(PEMU_ADDRESS_SANITIZER) || defined(PEMU_THREAD_SANITIZER)
  constexpr qint64 kAnswerMs = 3000;
#else
  constexpr qint64 kAnswerMs = 1000;
#endif
  EXPECT_LT(answering.elapsed(), kAnswerMs);
  EXPECT_EQ(child<QPlainTextEdit>("EditSub")->toPlainText(), "short");
  // The model hands the view a shortened text for the long row, so painting it does not depend on
  // the full length.
  EXPECT_TRUE(window->table().index(1, forms::SubtitleTableModel::Text).data().toString().size() < 1000);
}

TEST_F(MainWindow, SettingControlsChangeThePreview) {
  dialogs.files = {QString::fromStdString(fixture("utf8_bom_crlf.srt"))};
  click("Button3");
  window->selectRow(0);
  // Reference lines are on by default: the yellow lines are drawn; off, none are.
  EXPECT_GT(pixelsOf(qRgb(255, 255, 0)), 500);
  child<QCheckBox>("ShRefLines")->setChecked(false);
  EXPECT_EQ(pixelsOf(qRgb(255, 255, 0)), 0);
  // A reference-line colour changes only the lines.
  child<QCheckBox>("ShRefLines")->setChecked(true);
  // Counted while the yellow lines are shown, to prove further down that a new line colour leaves
  // the letters alone.
  const int white = pixelsOf(qRgb(255, 255, 255));
  auto* refColour = child<QComboBox>("cmbRefLinesColor");
  refColour->setCurrentIndex(refColour->findText("clRed"));
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // test emits it itself.
  emit refColour->activated(refColour->currentIndex());
  EXPECT_EQ(pixelsOf(qRgb(255, 255, 0)), 0);
  EXPECT_GT(pixelsOf(qRgb(255, 0, 0)), 500);
  EXPECT_EQ(pixelsOf(qRgb(255, 255, 255)), white);
  // 16:9 with multiples of 16.
  child<QCheckBox>("chkMultiple16")->setChecked(true);
  // Setting the property by name checks the button without the test having to know its class.
  window->findChild<QWidget*>("pv16_9")->setProperty("checked", true);
  // 16:9 alone gives 405; the multiple of 16 used instead is 25 * 16 = 400.
  EXPECT_EQ(window->previewImage().size(), QSize(720, 400));
  EXPECT_EQ(window->currentSettings().screenY, 400);
}

TEST_F(MainWindow, CharsetsAndTheMovieResolution) {
  auto* charset = child<QComboBox>("cbCharset");
  charset->setCurrentIndex(4);  // Japanese shift-jis
  EXPECT_FALSE(child<QCheckBox>("chkPlainText")->isChecked());
  charset->setCurrentIndex(8);  // Traditional Chinese
  EXPECT_TRUE(child<QCheckBox>("chkPlainText")->isChecked());

  // The smallest AVI start that still holds the picture size. The avih data begins at byte 32,
  // with the width 32 bytes into it at 64 and the height at 68, so the 72 bytes end right after
  // the height.
  std::string head(72, '\0');
  head.replace(0, 4, "RIFF");
  head.replace(8, 4, "AVI LIST");
  putLe32(reinterpret_cast<uint8_t*>(head.data()) + 16, 200);
  head.replace(20, 8, "hdrlavih");
  putLe32(reinterpret_cast<uint8_t*>(head.data()) + 28, 56);
  putLe32(reinterpret_cast<uint8_t*>(head.data()) + 64, 512);
  putLe32(reinterpret_cast<uint8_t*>(head.data()) + 68, 384);
  core::writeFileReplacing(folder + "/movie.avi", head);
  core::writeFileReplacing(folder + "/notes.avi",
                           "not a movie at all, but long enough to hold seventy-two bytes......");
  // Two answers for two clicks: the first click gets the movie, the second the text file.
  dialogs.files = {QString::fromStdString(folder + "/movie.avi"), QString::fromStdString(folder + "/notes.avi")};
  click("Button5");
  EXPECT_EQ(child<QSpinBox>("spnMovieRx")->value(), 512);
  EXPECT_EQ(child<QSpinBox>("spnMovieRy")->value(), 384);
  EXPECT_EQ(window->currentSettings().movieResX, 512);
  click("Button5");
  ASSERT_EQ(dialogs.errors.size(), 1u);
  // The refused file leaves the resolution of the movie before it in place.
  EXPECT_EQ(child<QSpinBox>("spnMovieRx")->value(), 512);
}

TEST_F(BatchMode, AnEmptyFolderIsRefusedBeforeAnyDialog) {
  child<QCheckBox>("chkBatchMode")->setChecked(true);
  click("Button3");
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Bitmaps destination folder is empty.\r\nPlease, select one before use batch mode.");
  // No title was recorded, which shows that the check for the folder comes before the file dialog.
  EXPECT_TRUE(dialogs.titles.empty());
}

TEST_F(BatchMode, TwoFilesGiveTwoExportsAndTwoToolRuns) {
  formtest::copyFile(fixture("utf8_bom_crlf.srt"), folder + "/first.srt");
  formtest::copyFile(fixture("cp1252.srt"), folder + "/second.srt");
  child<QCheckBox>("chkBatchMode")->setChecked(true);
  child<QSpinBox>("spnFontsize")->setValue(14);
  child<QLineEdit>("deBMPFolder")->setText(QString::fromStdString(out));
  // One answer that holds two names: batch mode asks for all its files in a single dialog.
  dialogs.fileLists = {{QString::fromStdString(folder + "/first.srt"), QString::fromStdString(folder + "/second.srt")}};
  std::vector<std::vector<std::string>> seen;
  // Plays the tool. It lists the folder before writing anything, so seen holds what the tool would
  // find at its start; arguments[2] is the file it has to produce.
  runner.onRun = [&](const core::ProgramRun& run) {
    seen.push_back(folderListing(out));
    core::writeFileReplacing(run.arguments[2], "quib");
    return formtest::ended(0);
  };
  click("Button3");
  ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
  ASSERT_EQ(runner.runs.size(), 2u);
  for (const char* base : {"first", "second"}) {
    const core::ProgramRun& run = runner.runs[std::string(base) == "first" ? 0 : 1];
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"/opt/pemu/bin/tilvex", out + "/" + base + ".sub",
                                                       out + "/" + base + ".quib", out + "/"}));
    EXPECT_EQ(run.workingFolder, out);
  }
  // Each run found its timecode file and bitmaps; afterwards only the subtitle files are left.
  EXPECT_EQ(seen[0].size(), core::readSubtitleFile(folder + "/first.srt", 1).rows.size() + 1);
  // The bitmaps and the timecode file of the first export are already gone when the second run
  // starts, so the clean-up happens after each file and not at the end of the batch.
  EXPECT_EQ(seen[1], (std::vector<std::string>{"first.quib", "second.sub", "second00001.bmp", "second00002.bmp"}));
  EXPECT_EQ(folderListing(out), (std::vector<std::string>{"first.quib", "second.quib"}));
  EXPECT_TRUE(window->makeQuibForm().deleteBitmaps());
  auto* progress = child<QProgressBar>("BatchProgress");
  EXPECT_EQ(progress->value(), progress->maximum());
  // Without this, a bar that was never set up, at 0 of 0, would pass for a full one.
  EXPECT_GT(progress->maximum(), 0);
}

TEST_F(BatchMode, AFailingToolRunStopsTheBatchAndKeepsTheBitmaps) {
  formtest::copyFile(fixture("cp1252.srt"), folder + "/first.srt");
  formtest::copyFile(fixture("cp1252.srt"), folder + "/second.srt");
  child<QCheckBox>("chkBatchMode")->setChecked(true);
  child<QLineEdit>("deBMPFolder")->setText(QString::fromStdString(out));
  dialogs.fileLists = {{QString::fromStdString(folder + "/first.srt"), QString::fromStdString(folder + "/second.srt")}};
  runner.onRun = [](const core::ProgramRun& run) {
    // arguments[1] is the timecode file, so the printed text contains the path of this very run
    // and the test can tell it apart from a fixed message.
    return formtest::ended(1, "Timecode file: " + run.arguments[1] + "\nTimecode file not found\n");
  };
  click("Button3");
  // Two files were chosen but one run was made: the failure stops the batch before the second file
  // is exported, as the folder listing at the end confirms.
  EXPECT_EQ(runner.runs.size(), 1u);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].startsWith("tilvex ended with exit code 1 on")) << dialogs.errors[0].toStdString();
  // The tool's output is added after a blank line, without its final line break.
  EXPECT_TRUE(dialogs.errors[0].endsWith("\n\nTimecode file: " + QString::fromStdString(out) +
                                         "/first.sub\nTimecode file not found"))
      << dialogs.errors[0].toStdString();
  EXPECT_EQ(folderListing(out), (std::vector<std::string>{"first.sub", "first00001.bmp", "first00002.bmp"}));
}

TEST_F(MakeQuib, StartRunsTheToolOnTheTimecodeFileOfTheOutputFolder) {
  formtest::copyFile(fixture("cp1252.srt"), folder + "/movie.srt");
  dialogs.files = {QString::fromStdString(folder + "/movie.srt")};
  click("Button3");
  child<QLineEdit>("deBMPFolder")->setText(QString::fromStdString(out));
  click("Button1");
  // Shares the base name but has no number after it, so deleting the bitmaps of the export must
  // not touch it.
  core::writeFileReplacing(out + "/movie_poster.bmp", "not ours");

  forms::MakeQuibForm& form = window->makeQuibForm();
  form.show();
  auto* quibDir = form.findChild<QLineEdit*>("edQuibDir");
  auto* file = form.findChild<QLineEdit*>("SVCDFileName");
  ASSERT_TRUE(quibDir && file);
  EXPECT_EQ(quibDir->text().toStdString(), out);
  EXPECT_EQ(window->quibDir().toStdString(), out);
  // Just the file name of this field is used: the arguments checked below combine movie.sub with
  // the output folder, not with /elsewhere.
  file->setText("/elsewhere/movie.sub");
  form.setDeleteBitmaps(true);
  runner.onRun = [](const core::ProgramRun& run) {
    core::writeFileReplacing(run.arguments[2], "quib");
    return formtest::ended(0);
  };
  form.start();
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(dialogs.informations,
            std::vector<QString>{QString::fromStdString("tilvex wrote \"" + out + "/movie.quib\".")});
  EXPECT_EQ(runner.runs[0].arguments,
            (std::vector<std::string>{"/opt/pemu/bin/tilvex", out + "/movie.sub", out + "/movie.quib", out + "/"}));
  // After a successful run the field holds the output folder in place of the file name.
  EXPECT_EQ(file->text().toStdString(), out);
  // The numbered bitmaps and movie.sub are deleted; the tool's result and the unrelated bitmap
  // stay.
  EXPECT_EQ(folderListing(out), (std::vector<std::string>{"movie.quib", "movie_poster.bmp"}));
  form.hide();
}

TEST_F(MakeQuib, AToolThatCannotStartIsReported) {
  window->setQuibDir(QString::fromStdString(out));
  runner.onRun = [](const core::ProgramRun&) -> core::ProgramResult {
    // Thrown from inside the runner, as for a program that could not be started at all, in
    // contrast to one that ran and returned a failure code.
    throw platform::ProcessStartError(2, "Create Process Error #2: x");
  };
  // runTilvex has to catch the exception, show its text and return false; if it escaped, the test
  // would fail here.
  EXPECT_FALSE(window->runTilvex("movie.sub"));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Create Process Error #2: x");
}

// A failed run of the tool form shows the tool's own message, and keeps the bitmaps.
TEST_F(MakeQuib, AFailedRunShowsTheToolsMessage) {
  window->setQuibDir(QString::fromStdString(out));
  core::writeFileReplacing(out + "/movie.sub", "not a timecode file");
  forms::MakeQuibForm& form = window->makeQuibForm();
  form.show();
  form.findChild<QLineEdit*>("SVCDFileName")->setText(QString::fromStdString(out + "/movie.sub"));
  runner.onRun = [](const core::ProgramRun&) {
    return formtest::ended(1, "PAL Mode: 2\nTimecode file lacks the [LIST] line\n");
  };
  form.start();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], QString::fromStdString("tilvex ended with exit code 1 on \"" + out +
                                                      "/movie.sub\" (see tilvez.log); the bitmaps were kept.\n\n"
                                                      "PAL Mode: 2\nTimecode file lacks the [LIST] line"));
  // A failure is reported once, as an error, without the message that names the written file.
  EXPECT_TRUE(dialogs.informations.empty());
  EXPECT_EQ(folderListing(out), std::vector<std::string>{"movie.sub"});
  form.hide();
}

// A file that gives no subtitle says so, and the window shows nothing of the file before it; "Render BMPs" then
// writes nothing and says why.
TEST_F(MainWindow, AFileWithoutSubtitlesSaysSoAndClearsTheWindow) {
  std::string binary = "BM";
  // 37 is odd, so each block of 256 steps runs through all byte values once, line breaks and zeros
  // included; i / 256 shifts the sequence by one from block to block. The first bytes are 0, 37
  // and 74.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37 + i / 256) & 0xFF);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Three ways to hold no subtitle: no bytes at all, blank lines, and binary data behind a
  // subtitle file's extension.
  const std::vector<Case> cases = {{"empty.srt", ""}, {"blank.srt", "\r\n\r\n  \r\n"}, {"picture.srt", binary}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name;
    core::writeFileReplacing(path, c.bytes);
    // The first click loads a good file and the second the one under test, so there is something
    // on screen to be cleared.
    dialogs.files = {QString::fromStdString(fixture("utf8_bom_crlf.srt")), QString::fromStdString(path)};
    click("Button3");
    // These two checks establish the starting point; without them a window that had never shown
    // anything would pass the test.
    ASSERT_GT(window->table().rowCount(), 0);
    ASSERT_GT(pixelsOf(qRgb(255, 255, 255)), 100) << "the previous file's subtitle is drawn";
    dialogs.errors.clear();

    click("Button3");
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], QString::fromStdString("no subtitle found in " + path));
    EXPECT_EQ(window->table().rowCount(), 0);
    EXPECT_EQ(child<QPlainTextEdit>("EditSub")->toPlainText(), "");
    EXPECT_EQ(pixelsOf(qRgb(0x20, 0x20, 0x20)), 720 * 540) << "the preview shows the background only";
    // The title does change to the new file, although no row came from it.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("rendsy Build 1.0.4.20 (Editing File: %1)").arg(c.name));

    child<QLineEdit>("deBMPFolder")->setText(QString::fromStdString(out));
    click("Button1");
    // The second error comes from the export; the first, from opening, is still in the list.
    ASSERT_EQ(dialogs.errors.size(), 2u);
    EXPECT_EQ(dialogs.errors[1], "There is no subtitle to export: the table is empty.");
    EXPECT_EQ(folderListing(out), std::vector<std::string>{});
    auto* progress = child<QProgressBar>("FileProgress");
    EXPECT_LT(progress->minimum(), progress->maximum()) << "a bar of no range is a busy indicator";
    dialogs.errors.clear();
  }
}

// A file that stops at a bad line: the window shows what was read of it, as the file's own, in every part.
TEST_F(MainWindow, AHalfReadFileIsShownWholeAsWhatWasRead) {
  // Line 13 should be the third subtitle's time line.
  const std::string half =
      "1\n00:00:01,000 --> 00:00:02,000\nfirst one\nfirst two\n\n"
      "2\n00:00:03,000 --> 00:00:04,000\nsecond one\nsecond two\nsecond and the longest\n\n"
      "3\n00:00:0x,000 --> 00:00:06,000\nthird\n\n"
      "4\n00:00:07,000 --> 00:00:08,000\nfourth\n";
  core::writeFileReplacing(folder + "/half.srt", half);
  dialogs.files = {QString::fromStdString(fixture("utf8_bom_crlf.srt")), QString::fromStdString(folder + "/half.srt")};
  click("Button3");
  click("Button3");
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], QString::fromStdString(folder + "/half.srt\nLine 13: '00:00:0x,000 --> 00:00:06,000' "
                                                               "is not a valid time line\n"
                                                               "The 2 subtitles before it are shown."));
  EXPECT_EQ(window->windowTitle(), "rendsy Build 1.0.4.20 (Editing File: half.srt)");
  // Subtitle 4 is well formed but does not appear: reading stops at the bad line and does not
  // resume after it.
  ASSERT_EQ(window->table().rowCount(), 2);
  auto* editor = child<QPlainTextEdit>("EditSub");
  EXPECT_EQ(editor->toPlainText(), "second one\nsecond two\nsecond and the longest") << "the longest is selected";
  // Kept to show that the row click below really redraws the preview.
  const QImage second = window->previewImage();

  // Row clicks show their row.
  window->selectRow(0);
  EXPECT_EQ(editor->toPlainText(), "first one\nfirst two");
  EXPECT_NE(window->previewImage(), second);
  EXPECT_GT(pixelsOf(qRgb(255, 255, 255)), 100);

  // The export is of these rows, under this file's name.
  child<QLineEdit>("deBMPFolder")->setText(QString::fromStdString(out));
  click("Button1");
  // Still the one error from opening the file: the export adds none.
  ASSERT_EQ(dialogs.errors.size(), 1u) << dialogs.errors.back().toStdString();
  EXPECT_EQ(folderListing(out), (std::vector<std::string>{"half.sub", "half00001.bmp", "half00002.bmp"}));
  auto* progress = child<QProgressBar>("FileProgress");
  EXPECT_EQ(progress->value(), progress->maximum()) << "the bar is full after an export";
}

// A file that cannot be read at all leaves the window as it was.
TEST_F(MainWindow, AnUnreadableFileLeavesThePreviousOneInPlace) {
  // gone.srt is never created, so opening it fails before a single line is read. That is the
  // difference from a file that breaks off halfway, which replaces what was shown.
  dialogs.files = {QString::fromStdString(fixture("utf8_bom_crlf.srt")), QString::fromStdString(folder + "/gone.srt")};
  click("Button3");
  const int rows = window->table().rowCount();
  const QString text = child<QPlainTextEdit>("EditSub")->toPlainText();
  const QString title = window->windowTitle();
  click("Button3");
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].startsWith(QString::fromStdString("Cannot open file \"" + folder + "/gone.srt\"")));
  EXPECT_EQ(window->table().rowCount(), rows);
  EXPECT_EQ(child<QPlainTextEdit>("EditSub")->toPlainText(), text);
  EXPECT_EQ(window->windowTitle(), title);
  // The old rows are not just still displayed; selecting one still fills the editor.
  window->selectRow(0);
  EXPECT_EQ(child<QPlainTextEdit>("EditSub")->toPlainText(), "Hello, world.");
}

}  // namespace
