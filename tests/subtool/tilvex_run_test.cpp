/*
 * Runs the built tilvex program in a scratch folder and judges it by its exit code, its printed
 * text and the files it leaves. The fixture writes bitmaps and a timecode list, and the program
 * turns them into a RIFF file. That file passes through readRiffFile, subtitlePackets and
 * decodeQuibPacket until its pixels can be compared with the pictures it came from. The later
 * tests spoil an input or block an output and check the message and what remains in the folder.
 * Inputs must be exported before a run that needs them.
 */
#include "subtool/bmp4.h"
#include "subtool/timecode_file.h"

#include "tests/common/folder_listing.h"
#include "tests/common/program_run.h"
#include "tests/common/quib_decoder.h"
#include "tests/common/riff_tree.h"
#include "tests/subtool/subtool_files.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using avitest::RiffNode;
using subtooltest::readBytes;
using subtooltest::writeBytes;

// One subtitle as the GUI would export it.
struct Subtitle {
  // The order of these members matters, since threeSubtitles fills them by position: size first,
  // then place.
  int32_t width, height, left, top;
  // Times are hours, minutes, seconds and frames, so the last pair counts frames and not
  // hundredths.
  const char* start;
  const char* end;
  std::vector<uint8_t> indices;  // top row first
};

// Pictures with runs of every code length, including rows longer than 255 pixels of one value.
std::vector<uint8_t> blockPicture(int32_t width, int32_t height, int32_t seed) {
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // With seed 0, row 0 changes band every 37 pixels: x 0 to 36 is band 0, x 37 starts band 1.
      // Bands 4 to 6 become 0 and join the next band 0 into a run of 148. A larger seed gives
      // shorter runs.
      const int32_t band = (x * (seed + 1) / 37 + y / (seed + 2)) % 7;
      // Each fifth row is value 2 throughout, which gives the 404 and 720 pixel runs. Values stay
      // within 0 to 3, the range the coder accepts.
      indices[static_cast<size_t>(y) * width + x] = y % 5 == 4 ? 2 : static_cast<uint8_t>(band < 4 ? band : 0);
    }
  }
  return indices;
}

// GoogleTest builds a new fixture for each test, so each starts with its own scratch folder. The
// program runs inside it, and relative names in the arguments refer to files there.
class TilvexRun : public testing::Test {
 protected:
  ProgramRun tilvex(const std::vector<std::string>& arguments, uint64_t fileSizeLimit = 0) {
    return runProgram(PEMU_BIN_DIR "/tilvex", arguments, folder.path(), {}, fileSizeLimit);
  }

  // Bitmaps "movie00001.bmp"... and "movie.sub" in the scratch folder, made by the project's own writers.
  void exportSubtitles(TvStandard standard, const std::vector<Subtitle>& subtitles) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < subtitles.size(); ++i) {
      const Subtitle& s = subtitles[i];
      // Numbering starts at 1, and the same number goes into the bitmap's name and its list line;
      // if they differed, the program would look for a bitmap that is not there.
      const auto number = static_cast<int32_t>(i + 1);
      const auto file = encodeBmp4(s.width, s.height, s.indices, subtooltest::subtitlePalette());
      writeBytes(folder.file(bitmapName(number)), std::string(file.begin(), file.end()));
      lines.push_back(formatListLine("movie", number, s.start, s.end, s.width, s.height, s.left, s.top));
    }
    // Existing files are truncated and rewritten, so a second call restores inputs that a test has
    // damaged.
    writeBytes(folder.file("movie.sub"), subtooltest::timecodeText(standard, false, lines));
  }

  static std::string bitmapName(int32_t number) {
    char name[32];
    // The precision pads with zeros to five digits: 2 gives movie00002.bmp.
    std::snprintf(name, sizeof name, "movie%.5d.bmp", number);
    return name;
  }

  std::vector<Subtitle> threeSubtitles() {
    // The three cover different edges: an ordinary caption low in the frame, one of the full 720
    // width at the origin, and a tiny one with an odd width at an odd place.
    return {{404, 80, 158, 466, "00:01:02:12", "00:01:05:00", blockPicture(404, 80, 0)},
            {720, 41, 0, 0, "00:02:00:24", "00:02:01:01", blockPicture(720, 41, 5)},
            {5, 3, 101, 477, "01:00:00:00", "01:00:00:01", blockPicture(5, 3, 1)}};
  }

  ScratchFolder folder;
};

// The packets of the file's one subtitle stream, after checking the stream's headers and the index.
std::vector<std::vector<uint8_t>> subtitlePackets(const RiffNode& riff, uint32_t streamHeight) {
  EXPECT_EQ(riff.type, "AVI ");
  const RiffNode* hdrl = riff.find("hdrl");
  // ASSERT macros need a function returning void, so a missing list is recorded with ADD_FAILURE
  // and the early return keeps the null pointer from being used.
  if (!hdrl) {
    ADD_FAILURE() << "no hdrl";
    return {};
  }
  const auto streams = hdrl->all("strl");
  EXPECT_EQ(streams.size(), 1u);
  // The count check above does not stop the function. With no stream at all, at(0) throws, which
  // GoogleTest reports as a failure.
  const RiffNode* strh = streams.at(0)->find("strh");
  const RiffNode* strf = streams.at(0)->find("strf");
  const RiffNode* strn = streams.at(0)->find("strn");
  if (!strh || !strf || !strn) {
    ADD_FAILURE() << "stream list incomplete";
    return {};
  }
  // Eight bytes cover two neighbouring header fields, the stream type "vids" and the handler
  // "pemu".
  EXPECT_EQ(strh->text(0, 8), "vidspemu");
  EXPECT_EQ(strh->u32(20), 0u);  // scale
  EXPECT_EQ(strh->u32(24), 0u);  // rate
  EXPECT_EQ(strf->u32(0), 40u);
  EXPECT_EQ(strf->u32(4), 720u);
  EXPECT_EQ(strf->u32(8), streamHeight);
  EXPECT_EQ(strf->u16(14), 4u);
  EXPECT_EQ(strf->text(16, 4), "PMSB");
  // The image size is that of a full frame at 4 bits a pixel: 720 * 576 / 2 is 207360, and 172800
  // for 480 rows.
  EXPECT_EQ(strf->u32(20), 720u * streamHeight / 2);
  EXPECT_EQ(strn->text(0, 3), "sub");

  std::vector<std::vector<uint8_t>> packets;
  const RiffNode* movi = riff.find("movi");
  EXPECT_NE(movi, nullptr);
  if (movi) {
    for (const RiffNode& chunk : movi->children) {
      EXPECT_EQ(chunk.id, "00sb");
      packets.push_back(chunk.data);
    }
  }
  const RiffNode* idx1 = riff.find("idx1");
  EXPECT_NE(idx1, nullptr);
  if (idx1) {
    EXPECT_EQ(idx1->data.size(), 16 * packets.size());
    // An index entry takes 16 bytes: id at 0, flags at 4, offset at 8, length at 12. The second
    // bound keeps a short index from being read past its end, as the size check above does not
    // stop the loop.
    for (size_t i = 0; i < packets.size() && 16 * i + 16 <= idx1->data.size(); ++i) {
      EXPECT_EQ(idx1->text(16 * i, 4), "00sb");
      EXPECT_EQ(idx1->u32(16 * i + 4), 0u);
      EXPECT_EQ(idx1->u32(16 * i + 12), packets[i].size());
    }
  }
  return packets;
}

TEST_F(TilvexRun, WithoutArgumentsPrintsTheUsage) {
  const std::string usage =
      "tilvex 1 2 3 (4) (5) (6)\n"
      "1: Timecodefile (Philips SVCD-Designer .sub format\n"
      "2: Output subtitle file (.quib format)\n"
      "3: (optional) Path to bitmap files\n"
      "4: (optional) PALMODE1/PALMODE2(default)\n"
      "5: (optional) VELDMOR1/VELDMOR2/VELDMOR3/VELDMOR4\n"
      "6: (optional) REPOS\n";
  const auto none = tilvex({});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "Not enough parameter\n" + usage);
  // Each argument would be acceptable by itself; only the count of seven is wrong.
  const auto seven = tilvex({"a.sub", "a.quib", "PALMODE1", "VELDMOR1", "REPOS", "x/", "y/"});
  EXPECT_EQ(seven.exitCode, 1);
  EXPECT_EQ(seven.out, "To many parameter\n" + usage);
  // A usage error ends the run before any file is made, the log included.
  EXPECT_TRUE(folderListing(folder.path()).empty());
}

TEST_F(TilvexRun, TurnsExportedBitmapsIntoQuibPackets) {
  const auto subtitles = threeSubtitles();
  exportSubtitles(TvStandard::Pal, subtitles);
  // The GUI's two arguments, relative to the working folder: bitmaps are found under their bare names.
  const auto run = tilvex({"movie.sub", "movie.quib"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out,
            "Timecode file: movie.sub\nSubtitle file: movie.quib\nBitmap file path: \nPAL Mode: 2\n"
            "VELDMOR Mode: 0\nREPOS Mode: 0\n");
  EXPECT_EQ(folderListing(folder.path()), (std::vector<std::string>{"movie.quib", "movie.sub", "movie00001.bmp",
                                                                    "movie00002.bmp", "movie00003.bmp", "tilvez.log"}));

  const auto riff = avitest::readRiffFile(folder.file("movie.quib"));
  ASSERT_TRUE(riff);
  const auto packets = subtitlePackets(*riff, 576);
  // This has to stop the test on a mismatch, because the loop below indexes three-entry arrays by
  // packet number.
  ASSERT_EQ(packets.size(), subtitles.size());
  // PAL has 25 frames a second, 40 ms each: frame 12 becomes .480, frame 24 becomes .960 and frame
  // 1 becomes .040.
  const char* timeTexts[] = {"[00:01:02.480-00:01:05.000]", "[00:02:00.960-00:02:01.040]",
                             "[01:00:00.000-01:00:00.040]"};
  // The third bitmap's odd place is rounded down to even columns and rows.
  const int32_t lefts[] = {158, 0, 100};
  const int32_t tops[] = {466, 0, 476};
  for (size_t i = 0; i < packets.size(); ++i) {
    SCOPED_TRACE(i);
    std::string error;
    const auto packet = quibtest::decodeQuibPacket(packets[i], &error);
    ASSERT_TRUE(packet) << error;
    const Subtitle& s = subtitles[i];
    EXPECT_EQ(packet->timeText, timeTexts[i]);
    EXPECT_EQ(packet->width, s.width);
    EXPECT_EQ(packet->height, s.height);
    EXPECT_EQ(packet->left, lefts[i]);
    EXPECT_EQ(packet->top, tops[i]);
    // The right and bottom edges are inclusive. The first picture spans columns 158 to 561 and
    // rows 466 to 545.
    EXPECT_EQ(packet->right, lefts[i] + s.width - 1);
    EXPECT_EQ(packet->bottom, tops[i] + s.height - 1);
    EXPECT_EQ(packet->palette[0], (std::array<uint8_t, 3>{32, 32, 32}));
    EXPECT_EQ(packet->palette[1], (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(packet->palette[2], (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(packet->palette[3], (std::array<uint8_t, 3>{255, 255, 0}));
    // The bitmap stores its rows bottom up while s.indices starts at the top, so equality also
    // proves that the rows were turned round.
    EXPECT_EQ(packet->pixels, s.indices);
  }
}

TEST_F(TilvexRun, PalMode1PaletteModeAndRepositioning) {
  auto subtitles = threeSubtitles();
  subtitles.resize(1);
  exportSubtitles(TvStandard::Pal, subtitles);
  // The output's folder has to exist beforehand; a run into a missing one fails.
  ASSERT_EQ(mkdir(folder.file("out").c_str(), 0700), 0);
  const auto run = tilvex({folder.file("movie.sub"), "out/movie.quib", "REPOS", "VELDMOR1", "PALMODE1"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const auto riff = avitest::readRiffFile(folder.file("out/movie.quib"));
  ASSERT_TRUE(riff);
  const auto packets = subtitlePackets(*riff, 480);
  ASSERT_EQ(packets.size(), 1u);
  const auto packet = quibtest::decodeQuibPacket(packets[0]);
  ASSERT_TRUE(packet);
  // The picture moves up by 96 rows, the difference between 576 and 480. Its distance from the
  // lower edge stays 30 rows: 576 - 546 before, 480 - 450 after.
  EXPECT_EQ(packet->top, 370);
  EXPECT_EQ(packet->bottom, 449);
  // The background turns from 32, 32, 32 to black while the pixel values below stay as they were,
  // so only the colour table differs.
  EXPECT_EQ(packet->palette[0], (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(packet->palette[2], (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(packet->pixels, subtitles[0].indices);
}

TEST_F(TilvexRun, AnEmptyListGivesAStreamWithoutPackets) {
  exportSubtitles(TvStandard::Ntsc, {});
  const auto run = tilvex({"movie.sub", "movie.quib"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const auto riff = avitest::readRiffFile(folder.file("movie.quib"));
  ASSERT_TRUE(riff);
  // The helper still demands the movi list and the index, so an empty stream must carry both, with
  // an index of 0 bytes.
  EXPECT_TRUE(subtitlePackets(*riff, 480).empty());
}

TEST_F(TilvexRun, RefusesBitmapsTheCoderCannotTake) {
  const auto plain = [](int32_t width, int32_t height) {
    return encodeBmp4(width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 1),
                      subtooltest::subtitlePalette());
  };
  struct Case {
    const char* what;
    // Two of the cases capture the plain helper, which a bare function pointer could not hold.
    std::function<void(std::vector<uint8_t>&)> spoil;  // applied to the second bitmap
    const char* message;
  };
  // The colour case patches byte 7 of the bottom row, which starts at 118, so pixel 15 becomes 5.
  // The last two replace the whole bitmap: 721 is one column too many, and 577 rows from top 0
  // pass the 576 of the frame by one.
  const Case cases[] = {
      {"8 bits a pixel", [](std::vector<uint8_t>& f) { f[28] = 8; }, "not an uncompressed 4-bit bitmap."},
      {"cut short", [](std::vector<uint8_t>& f) { f.pop_back(); }, "not an uncompressed 4-bit bitmap."},
      {"colour 5", [](std::vector<uint8_t>& f) { f[118 + 7] = 0x05; }, "pixel values above 3."},
      {"721 wide", [&](std::vector<uint8_t>& f) { f = plain(721, 2); }, "wider than 720 pixels."},
      {"taller than its list line", [&](std::vector<uint8_t>& f) { f = plain(720, 577); }, "it leaves the frame."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Exporting again undoes the damage of the case before.
    exportSubtitles(TvStandard::Pal, threeSubtitles());
    const std::string original = readBytes(folder.file("movie00002.bmp"));
    std::vector<uint8_t> bytes(original.begin(), original.end());
    c.spoil(bytes);
    writeBytes(folder.file("movie00002.bmp"), std::string(bytes.begin(), bytes.end()));
    writeBytes(folder.file("movie.quib"), "an older subtitle file");
    const auto run = tilvex({"movie.sub", "movie.quib"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.ends_with("\nUnable to use movie00002.bmp: " + std::string(c.message) + "\n")) << run.out;
    // Nothing half-written is left, and the older file stays as it was.
    EXPECT_EQ(readBytes(folder.file("movie.quib")), "an older subtitle file");
    // The six are the list, three bitmaps, the older subtitle file and the log; a leftover
    // temporary file would make seven.
    EXPECT_EQ(folderListing(folder.path()).size(), 6u);
  }
}

TEST_F(TilvexRun, NeverWritesOverItsInputs) {
  exportSubtitles(TvStandard::Pal, threeSubtitles());
  const std::string timecode = readBytes(folder.file("movie.sub"));
  const std::string bitmap = readBytes(folder.file("movie00002.bmp"));
  struct Case {
    std::string output;
    std::string message;
  };
  // The second case reaches the same file under another spelling, so comparing names as text would
  // not be enough. The third expects a backslash to count as a folder separator, although POSIX
  // allows it inside a name.
  const Case cases[] = {
      {"movie.sub", "Subtitle file movie.sub is the timecode file."},
      {"./movie.sub", "Subtitle file ./movie.sub is the timecode file."},
      {".\\movie00002.bmp", "Subtitle file .\\movie00002.bmp is the bitmap movie00002.bmp."},
  };
  for (const Case& c : cases) {
    const auto run = tilvex({"movie.sub", c.output});
    EXPECT_EQ(run.exitCode, 1);
    // The refusal must directly follow the last line of the settings report.
    EXPECT_TRUE(run.out.ends_with("REPOS Mode: 0\n" + c.message + "\n")) << run.out;
  }
  EXPECT_EQ(readBytes(folder.file("movie.sub")), timecode);
  EXPECT_EQ(readBytes(folder.file("movie00002.bmp")), bitmap);
}

TEST_F(TilvexRun, TheLogAndTheSubtitleFileAreNewFilesThatTheUmaskShapes) {
  exportSubtitles(TvStandard::Pal, threeSubtitles());
  // A link in the log's place is replaced, never written through.
  writeBytes(folder.file("someone-elses.txt"), "keep me");
  ASSERT_EQ(::symlink(folder.file("someone-elses.txt").c_str(), folder.file("tilvez.log").c_str()), 0);
  // The child inherits this mask. It is put back right after the run, before a failed ASSERT could
  // leave the test early and pass it on to later tests.
  const mode_t before = ::umask(027);
  const auto run = tilvex({"movie.sub", "movie.quib"});
  ::umask(before);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(readBytes(folder.file("someone-elses.txt")), "keep me");
  for (const char* name : {"tilvez.log", "movie.quib"}) {
    struct stat info;
    // lstat does not follow links, so a log still standing as a link would fail the regular file
    // check.
    ASSERT_EQ(::lstat(folder.file(name).c_str(), &info), 0) << name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    // Mode 0666 less the mask 027 leaves 0640.
    EXPECT_EQ(info.st_mode & 0777, 0640u) << name;
  }
  EXPECT_FALSE(readBytes(folder.file("tilvez.log")).empty());
}

TEST_F(TilvexRun, ABitmapThatIsAFifoIsRefusedWithoutWaiting) {
  exportSubtitles(TvStandard::Pal, threeSubtitles());
  // Opened to be read, a FIFO without a writer would hold the run for ever.
  ::unlink(folder.file("movie00002.bmp").c_str());
  ASSERT_EQ(::mkfifo(folder.file("movie00002.bmp").c_str(), 0600), 0);
  const auto run = tilvex({"movie.sub", "movie.quib"});
  EXPECT_EQ(run.exitCode, 1);
  // The search for the bitmap finds none it can read; the log names where it looked.
  EXPECT_TRUE(run.out.ends_with("\nCannot find bitmap files\n")) << run.out;
  EXPECT_NE(readBytes(folder.file("tilvez.log")).find("movie00002.bmp\n"), std::string::npos);
  struct stat info;
  // A failing stat means that no subtitle file was made.
  EXPECT_NE(::stat(folder.file("movie.quib").c_str(), &info), 0);
}

TEST_F(TilvexRun, FailuresToWriteLeaveNoSubtitleFile) {
  exportSubtitles(TvStandard::Pal, threeSubtitles());
  const auto missingFolder = tilvex({"movie.sub", "missing/movie.quib"});
  EXPECT_EQ(missingFolder.exitCode, 1);
  // The file layer's line names the file as it was given, not the name the file is built under.
  EXPECT_TRUE(
      missingFolder.out.ends_with("\nFailed to open file: missing/movie.quib\nUnable to open missing/movie.quib.\n"))
      << missingFolder.out;

  // A folder under the output's name cannot be replaced by a file, so the run must fail and leave
  // the folder standing.
  ASSERT_EQ(mkdir(folder.file("taken.quib").c_str(), 0700), 0);
  const auto folderInTheWay = tilvex({"movie.sub", "taken.quib"});
  EXPECT_EQ(folderInTheWay.exitCode, 1);
  EXPECT_TRUE(folderInTheWay.out.ends_with("\nFailed to open file: taken.quib\nUnable to open taken.quib.\n"))
      << folderInTheWay.out;

  // A full disk: the first packet no longer fits.
  const auto full = tilvex({"movie.sub", "movie.quib"}, 2048);
  EXPECT_EQ(full.exitCode, 1);
  // The writer's file layer reports the short write first, on a line of its own.
  EXPECT_NE(full.out.find("\nfile_write error requested : "), std::string::npos) << full.out;
  // "File too large" is the system's text for a write past the file size limit. The byte counts
  // printed before it are left unchecked.
  EXPECT_NE(full.out.find(" (File too large)\nUnable to write movie.quib.\n"), std::string::npos) << full.out;
  EXPECT_TRUE(full.out.ends_with("Unable to write movie.quib.\n")) << full.out;

  // One listing covers all three failures: neither movie.quib nor a temporary file remains, only
  // the inputs, the log and the folder made above.
  EXPECT_EQ(folderListing(folder.path()), (std::vector<std::string>{"movie.sub", "movie00001.bmp", "movie00002.bmp",
                                                                    "movie00003.bmp", "taken.quib", "tilvez.log"}));
}

TEST_F(TilvexRun, StopsWhenTheLogCannotBeMade) {
  exportSubtitles(TvStandard::Pal, threeSubtitles());
  // A folder in the log's place cannot be replaced by a plain file, which forces the failure.
  ASSERT_EQ(mkdir(folder.file("tilvez.log").c_str(), 0700), 0);
  const auto run = tilvex({"movie.sub", "movie.quib"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.ends_with("REPOS Mode: 0\nCannot create logfile\n")) << run.out;
  EXPECT_FALSE(platform::isRegularOrDeviceFile(folder.file("movie.quib")));
}

TEST_F(TilvexRun, ReadingFaultsEndTheRunBeforeAnythingIsWritten) {
  exportSubtitles(TvStandard::Pal, threeSubtitles());
  // Only the last bitmap is missing. The two before it are good, yet no subtitle file may appear.
  platform::removeFile(folder.file("movie00003.bmp"));
  const auto run = tilvex({"movie.sub", "movie.quib"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.ends_with("REPOS Mode: 0\nCannot find bitmap files\n")) << run.out;
  EXPECT_FALSE(platform::isRegularOrDeviceFile(folder.file("movie.quib")));
  // The log shows how far the run came: the third list line's bitmap paths.
  EXPECT_TRUE(readBytes(folder.file("tilvez.log"))
                  .ends_with("---------\ncritical......end\n01:00:00:00 01:00:00:01\n"
                             "101 477 005 003\n    476\nmovie00003.bmp\n-1\n"));
}

}  // namespace
