/*
 * Checks how render settings travel between INI text, the RenderSettings struct and files on disk,
 * and tests the colour, charset and preview tables and the AVI frame size probe beside them. Text
 * goes through IniFile::parse and settingsFromIni into the struct, and back through settingsToIni;
 * loadSettings and saveSettings put files around that path. Tests that touch the disk get a new
 * folder before they run and lose it afterwards, so they share no files.
 */
#include "gui/core/settings.h"
#include "avi/frame_size_probe.h"
#include "gui/core/charsets.h"
#include "gui/core/colours.h"
#include "gui/core/file_io.h"
#include "gui/core/gui_error.h"
#include "gui/core/ini_file.h"
#include "platform/byte_order.h"
#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace rendsy::core;

// The text is compared whole, so key order, letter case, CRLF ends and empty values all count. It
// is also parsed back and compared with a default RenderSettings, so a changed default has to be
// changed here too.
constexpr const char* kDefaultText =
    "[cfg]\r\nScreenX=720\r\nScreenY=540\r\nOutLineColor=clBlack\r\nBackGroundColor=$00202020\r\n"
    "SubtitleColor=clWhite\r\nPreview=1\r\nPALMode=0\r\nOverlay=5\r\nOutLineWidth=2\r\nBottomMargin=50\r\n"
    "RefLines=1\r\n4:3AR=1\r\n16:9AR=0\r\nMultipleOf16=0\r\nForceEvenSizes=1\r\nUseMilliSec=0\r\n"
    "CenterDialogs=0\r\nRefLinesColor=clYellow\r\nMovieResX=640\r\nMovieResY=352\r\nSubtitleFontName=Arial\r\n"
    "SubTitleSize=22\r\nSubtitleStyle=1\r\nUsePlainText=0\r\nQuibDir=\r\nTilvexDir=\r\nClipBMPs=1\r\n"
    "StretchMovieBox=1\r\nBMPFolder=\r\nSubCharset=1\r\n";

class ScratchFolder : public testing::Test {
 protected:
  void SetUp() override { folder = platform::createTempDirectory("gui_settings"); }
  // One test takes away the folder's write permission. It is restored first, because entries of a
  // directory without it cannot be deleted by an ordinary user.
  void TearDown() override {
    ::chmod(folder.c_str(), 0700);
    platform::removeTree(folder);
  }
  std::string folder;
};
class SettingsFile : public ScratchFolder {};
class AviProbe : public ScratchFolder {};

TEST(IniFile, KeysCompareIgnoringCaseAndKeepTheirOrderAndValues) {
  // The input mixes LF and CRLF ends, spaces around "=", a comment, blank lines and a line without
  // "=".
  IniFile file = IniFile::parse("; comment\n[CFG]\r\nScreenX = 640\r\n4:3AR=1\nPath=C:\\subs\\x=y\n\nnoequals\n");
  EXPECT_EQ(file.value("cfg", "screenx"), "640");
  EXPECT_EQ(file.value("Cfg", "4:3ar"), "1");
  EXPECT_EQ(file.value("cfg", "path"), "C:\\subs\\x=y") << "values are never unescaped or cut at '='";
  EXPECT_EQ(file.value("cfg", "missing"), std::nullopt);
  EXPECT_EQ(file.value("other", "ScreenX"), std::nullopt);
  file.setValue("cfg", "SCREENX", "720");
  file.setValue("cfg", "New", "v");
  file.setValue("more", "k", "1");
  // A changed value stays in its place under the key's first spelling, ScreenX rather than
  // SCREENX. A new key joins the end of its section, and a new section follows a blank line. The
  // comment and the line without "=" are not written back.
  EXPECT_EQ(file.text(), "[CFG]\r\nScreenX=720\r\n4:3AR=1\r\nPath=C:\\subs\\x=y\r\nNew=v\r\n\r\n[more]\r\nk=1\r\n");
}

TEST(IniFile, KeysOutsideASectionAndDuplicatesDoNotOverrideTheFirst) {
  // "a=0" stands before any section and must not leak into [cfg]. "A=2" is the same key as "a=1",
  // and the first one wins.
  const IniFile file = IniFile::parse("a=0\n[cfg]\na=1\nA=2\n");
  EXPECT_EQ(file.value("cfg", "a"), "1");
}

TEST(Settings, DefaultsWriteTheGoldenText) {
  EXPECT_EQ(settingsToIni(RenderSettings{}).text(), kDefaultText);
  EXPECT_EQ(settingsFromIni(IniFile::parse(kDefaultText)), RenderSettings{});
  // With no keys at all, each setting falls back to its default.
  EXPECT_EQ(settingsFromIni(IniFile::parse("")), RenderSettings{});
}

TEST(Settings, AWindowsWrittenFileReadsBack) {
  const std::string text =
      "[Cfg]\r\nscreenx=720\r\nSCREENY=405\r\nOutLineColor=$00FF8000\r\nBackGroundColor=clyellow\r\n"
      "SubtitleColor=16711935\r\nPreview=0\r\nPALMode=-1\r\n16:9AR=1\r\n4:3AR=0\r\nSubtitleFontName=Times New Roman\r\n"
      "QuibDir=D:\\quib out\r\nSubCharset=15\r\nOverlay=abc\r\nMovieResX=\r\nRefLinesColor=$1FF000000\r\n"
      "ScreenX=100000\r\nOutLineWidth=0\r\nSubTitleSize=101\r\n";
  const RenderSettings s = settingsFromIni(IniFile::parse(text));
  EXPECT_EQ(s.screenY, 405);
  EXPECT_EQ(s.outLineColor, 0xFF8000u);
  EXPECT_EQ(s.backGroundColor, 0x00FFFFu);
  // 16711935 is 0xFF00FF in decimal, so a colour may also be a plain number without "$".
  EXPECT_EQ(s.subtitleColor, 0xFF00FFu);
  EXPECT_FALSE(s.preview);
  EXPECT_TRUE(s.palMode) << "any non-zero integer is true";
  EXPECT_TRUE(s.aspect16to9);
  EXPECT_FALSE(s.aspect4to3);
  EXPECT_EQ(s.subtitleFontName, "Times New Roman");
  EXPECT_EQ(s.quibDir, "D:\\quib out");
  EXPECT_EQ(s.subCharset, 15);
  EXPECT_EQ(s.overlay, 5) << "unreadable values give the default";
  EXPECT_EQ(s.movieResX, 640);
  // $1FF000000 needs 33 bits, so it is unreadable as a colour and the default yellow remains.
  EXPECT_EQ(s.refLinesColor, 0x00FFFFu);
  EXPECT_EQ(s.screenX, 720) << "values beyond their controls' ranges give the default";
  EXPECT_EQ(s.outLineWidth, 2);
  EXPECT_EQ(s.subTitleSize, 22);
  // Writing normalises what was read: the lower-case clyellow and the decimal fuchsia both come
  // out as table names, while a colour without a name becomes eight hex digits.
  const std::string written = settingsToIni(s).text();
  EXPECT_NE(written.find("OutLineColor=$00FF8000\r\n"), std::string::npos);
  EXPECT_NE(written.find("BackGroundColor=clYellow\r\n"), std::string::npos);
  EXPECT_NE(written.find("SubtitleColor=clFuchsia\r\n"), std::string::npos);
  // The keys are written in their fixed order, although the text read had 16:9AR first.
  EXPECT_NE(written.find("4:3AR=0\r\n16:9AR=1\r\n"), std::string::npos);
}

TEST(Settings, ColoursByNameOrHexAndNothingElse) {
  EXPECT_EQ(colourToText(0x202020), "$00202020");
  EXPECT_EQ(colourToText(0xFFFFFF), "clWhite");
  for (const NamedColour& named : namedColours()) EXPECT_EQ(colourFromText(colourToText(named.value)), named.value);
  for (const char* bad : {"", "$", "clPink", "12x", "$GG", "-1"}) EXPECT_EQ(colourFromText(bad), std::nullopt) << bad;
}

TEST(Settings, PreviewGeometry) {
  // In each row the second and third numbers are the first plus 8 and plus 20, and the first and
  // fourth add up to 645. Both flags together give 400, not the 396 that three quarters of 528
  // would be.
  EXPECT_EQ(previewGeometry(false, false), (PreviewGeometry{540, 548, 560, 105}));
  EXPECT_EQ(previewGeometry(true, false), (PreviewGeometry{405, 413, 425, 240}));
  EXPECT_EQ(previewGeometry(false, true), (PreviewGeometry{528, 536, 548, 117}));
  EXPECT_EQ(previewGeometry(true, true), (PreviewGeometry{400, 408, 420, 245}));
}

TEST(Settings, CharsetTable) {
  ASSERT_EQ(charsets().size(), 19u);
  EXPECT_EQ(charsetAt(0).value, 0);
  EXPECT_EQ(charsetAt(4).value, 128);
  EXPECT_EQ(charsetAt(18).value, 255);
  EXPECT_EQ(charsetAt(99).value, 1) << "an index out of range gives the default entry";
  EXPECT_TRUE(charsetAt(8).forcesPlainText) << "Traditional Chinese";
  EXPECT_TRUE(charsetAt(5).forcesPlainText) << "Korean (Hangeul)";
  EXPECT_TRUE(charsetAt(7).forcesPlainText) << "Simplified Chinese";
  EXPECT_FALSE(charsetAt(4).forcesPlainText) << "Japanese shift-jis";
}

TEST_F(SettingsFile, FileIsReadFromTheUserFolderThenBesideTheProgram) {
  const std::string user = folder + "/config/rendsy/RENDSY.ini";
  const std::string program = folder + "/RENDSY.ini";
  EXPECT_EQ(loadSettings(user, program), RenderSettings{});
  writeFileReplacing(program, "[cfg]\nScreenX=700\n");
  EXPECT_EQ(loadSettings(user, program).screenX, 700);

  RenderSettings changed;
  changed.bottomMargin = 77;
  // Neither config nor config/rendsy exists yet, so saving has to create both folders.
  saveSettings(changed, user);
  EXPECT_EQ(readWholeFile(user), settingsToIni(changed).text());
  // The saved settings hold the default ScreenX of 720, so equality shows that the 700 beside the
  // program no longer counts.
  EXPECT_EQ(loadSettings(user, program), changed);
}

// Mode 0500 lets the folder be read and entered but not written, so the rendsy folder cannot be
// created in it. The error text must name the path.
TEST_F(SettingsFile, ThatCannotBeWrittenAreReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  ::chmod(folder.c_str(), 0500);
  try {
    saveSettings(RenderSettings{}, folder + "/rendsy/RENDSY.ini");
    FAIL() << "no error";
  } catch (const GuiError& error) {
    EXPECT_NE(std::string(error.what()).find(folder), std::string::npos) << error.what();
  }
}

TEST_F(SettingsFile, FileInAFolderThatIsAFileIsReported) {
  // A plain file takes the name the settings folder needs. This fails whatever the permissions, so
  // it also covers runs as root.
  writeFileReplacing(folder + "/rendsy", "not a folder");
  EXPECT_THROW(saveSettings(RenderSettings{}, folder + "/rendsy/RENDSY.ini"), GuiError);
}

// The first 72 bytes of an AVI file: RIFF/AVI, LIST/hdrl, avih with its 56-byte main header.
std::string aviHead(uint32_t width, uint32_t height) {
  std::string bytes(72, '\0');
  auto put = [&](size_t at, const char* tag) { bytes.replace(at, 4, tag); };
  auto le = [&](size_t at, uint32_t value) { putLe32(reinterpret_cast<uint8_t*>(bytes.data()) + at, value); };
  put(0, "RIFF");
  // The sizes 1000 and 200 are larger than the files written here, at most 172 bytes, and the
  // probe still accepts the good one.
  le(4, 1000);
  put(8, "AVI ");
  put(12, "LIST");
  le(16, 200);
  put(20, "hdrl");
  put(24, "avih");
  le(28, 56);
  // The main header's data starts at byte 32. Width and height lie 32 and 36 bytes into it, at 64
  // and 68, so the height ends exactly at byte 72.
  le(64, width);
  le(68, height);
  return bytes;
}

TEST_F(AviProbe, ReadsTheMainHeaderOfAnAviFileOnly) {
  const std::string good = folder + "/movie.avi";
  writeFileReplacing(good, aviHead(640, 352) + std::string(100, '\0'));
  const std::optional<AviFrameSize> size = probeAviFrameSize(good);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 640u);
  EXPECT_EQ(size->height, 352u);

  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each variant spoils one thing in a good head. Cutting to 70 bytes removes the last two of the
  // height.
  std::string wave = aviHead(640, 352);
  wave.replace(8, 4, "WAVE");
  std::string noHeader = aviHead(640, 352);
  noHeader.replace(24, 4, "strl");
  std::string tinyHeader = aviHead(640, 352);
  // Byte 28 is the low byte of the little-endian header size, so 56 becomes 8, too short to reach
  // the width.
  tinyHeader[28] = 8;
  for (const Case& c : {Case{"short.avi", aviHead(640, 352).substr(0, 70)}, Case{"wave.avi", wave},
                        Case{"nohdr.avi", noHeader}, Case{"tiny.avi", tinyHeader}, Case{"text.avi", "hello"}}) {
    writeFileReplacing(folder + "/" + c.name, c.bytes);
    EXPECT_EQ(probeAviFrameSize(folder + "/" + c.name).has_value(), false) << c.name;
  }
  EXPECT_FALSE(probeAviFrameSize(folder + "/missing.avi"));
  EXPECT_FALSE(probeAviFrameSize(folder)) << "a folder";
}

}  // namespace
