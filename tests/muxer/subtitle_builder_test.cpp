/*
 * Turns subtitle text files and menu button texts into Quib files, reads them back and compares
 * packets, pictures, placement and timing with what was asked for. Three ways in are covered:
 * SubtitleBuilder itself, convertTextSubtitleFile, which picks the output name, and the srt2quib
 * program run as a separate process. Text files go through one buildSubtitleAvi call, while menu
 * files need openSubtitleAvi, writeMenuTextSubtitles and closeSubtitleAvi in that order before
 * they can be read. Rendering uses a pinned font throughout, so that the builder's pictures can be
 * compared pixel by pixel with a second rendering. Failure cases also check that no partial output
 * stays on disk.
 */
#include "muxer/subtitles/subtitle_builder.h"
#include "avi/avi_file.h"
#include "avi/avi_reader.h"
#include "avi/fourcc.h"
#include "muxer/subtitles/ps_converter.h"
#include "muxer/subtitles/subtitle_conversion.h"
#include "muxer/subtitles/subtitle_packet.h"
#include "platform/file.h"
#include "support/exceptions.h"
#include "support/utf8.h"
#include "tests/common/program_run.h"
#include "tests/common/quib_decoder.h"
#include "tests/common/riff_builder.h"
#include "tests/common/riff_tree.h"
#include "tests/muxer/collected_lines.h"
#include "tests/muxer/subtitle_test_support.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using subtitletest::pinnedFont;
using subtitletest::textFixture;

// value() throws when the decoding yields nothing, so a bad path ends the test instead of reaching
// the builder.
std::u16string wide(const std::string& path) { return decodeUtf8String(path).value(); }

// chunkIds and packets run in parallel, one element per chunk of the movi list in file order.
// indexEntries is counted separately from the reader's index, so a chunk missing from the index
// shows up as a difference between the two.
struct QuibFile {
  int32_t streamCount = 0;
  int32_t trackType = -1;
  AviVideoFormat format{};
  uint32_t length = 0;
  std::vector<std::string> chunkIds;
  std::vector<std::vector<uint8_t>> packets;
  int32_t indexEntries = 0;
};

// Reads a Quib subtitle file back through the AVI reader (its stream) and the tests' RIFF reader (every chunk of
// its movi list).
std::optional<QuibFile> readQuibFile(const std::string& path) {
  // Only a file the AVI reader cannot open gives an empty result. A missing movi list is recorded
  // as a test failure and leaves the lists empty, and the function still runs on to close the
  // reader.
  AviReader* reader = aviin_open(path, 0);
  if (!reader) return std::nullopt;
  QuibFile file;
  int32_t strdVideo = 0;
  aviin_get_summary(reader, &file.streamCount, &strdVideo);
  aviin_get_track_type(reader, 0, &file.trackType);
  aviin_get_bitmap_subtitle_format(reader, 0, &file.format, &file.length);
  const std::optional<avitest::RiffNode> riff = avitest::readRiffFile(path);
  EXPECT_TRUE(riff) << path;
  const avitest::RiffNode* movi = riff ? riff->find("movi") : nullptr;
  EXPECT_TRUE(movi) << path;
  // The conditional yields a copy that lives as long as the loop, and an empty list when there is
  // no movi, so a broken file is not dereferenced.
  for (const avitest::RiffNode& chunk : movi ? movi->children : std::vector<avitest::RiffNode>{}) {
    file.chunkIds.push_back(chunk.id);
    file.packets.push_back(chunk.data);
  }
  int32_t stream = 0, kind = 0;
  uint32_t size = 0, key = 0;
  // The count doubles as the number of the next entry to ask for; the first call that returns
  // something other than 0 marks the end of the index.
  while (aviin_get_index_entry(reader, file.indexEntries, &stream, &kind, &size, &key) == 0) {
    EXPECT_LT(static_cast<size_t>(file.indexEntries), file.packets.size());
    // EXPECT_LT records a failure but does not stop, so the range is tested again before the
    // packet is read.
    if (static_cast<size_t>(file.indexEntries) < file.packets.size()) {
      EXPECT_EQ(size, file.packets[file.indexEntries].size());
    }
    ++file.indexEntries;
  }
  aviin_close(reader);
  return file;
}

// Holds the whole file as a string, zero bytes included, so that find and substr work on binary
// data as well as on text.
std::string fileBytes(const std::string& path) {
  const avitest::Bytes bytes = avitest::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(SubtitleBuilder, WritesAQuibFileWhosePacketsAreTheRenderedPictures) {
  for (const char* fixture : {"utf8_lf.srt", "microdvd.sub"}) {
    SCOPED_TRACE(fixture);
    ScratchFolder folder;
    const std::string output = folder.file("out.quib");
    CollectedLines messages;
    SubtitleBuilder builder({pinnedFont(), messages.sink()});
    const SubtitleBuildResult result = builder.buildSubtitleAvi(wide(textFixture(fixture)), wide(output), 720, 480);
    ASSERT_TRUE(result.succeeded) << result.error;
    EXPECT_TRUE(messages.lines.empty());

    const auto file = readQuibFile(output);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->streamCount, 1);
    EXPECT_EQ(file->trackType, kChunkKindBitmapSubtitle);
    EXPECT_EQ(std::string(file->format.eightCC), "pemuPMSB");
    EXPECT_EQ(file->format.width, 720u);
    EXPECT_EQ(file->format.height, 480u);
    EXPECT_EQ(file->format.rate, 0u);
    EXPECT_EQ(file->format.scale, 0u);
    const std::string bytes = fileBytes(output);
    const size_t name = bytes.find("strn");
    // The name starts 8 bytes after the position found: 4 for the chunk id and 4 for its size.
    ASSERT_NE(name, std::string::npos);
    EXPECT_EQ(bytes.substr(name + 8, 3), "sub") << "the stream is named \"sub\"";

    // A second converter with the same font and input supplies the expected pictures. It gives out
    // one subtitle per renderSubtitle call, with no index to choose by, so the loop must call it
    // exactly once per packet and in order; a skipped call would compare every later packet with
    // the wrong picture.
    PSConverter converter(pinnedFont());
    ASSERT_EQ(converter.loadFile(wide(textFixture(fixture))), kPSConverterOk);
    const size_t count = converter.subtitles().size();
    EXPECT_EQ(result.packetCount, count);
    EXPECT_EQ(file->length, count);
    ASSERT_EQ(file->packets.size(), count);
    EXPECT_EQ(file->indexEntries, static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE("packet " + std::to_string(i));
      EXPECT_EQ(file->chunkIds[i], "00sb");
      uint32_t width = 0, height = 0, size = 0;
      const uint8_t* raw = nullptr;
      std::string timeText;
      ASSERT_EQ(converter.renderSubtitle(720, 480, width, height, raw, size, &timeText), kPSConverterOk);
      std::string error;
      const auto packet = quibtest::decodeQuibPacket(file->packets[i], &error);
      ASSERT_TRUE(packet.has_value()) << error;
      EXPECT_EQ(packet->timeText, timeText);
      ASSERT_EQ(packet->width, width);
      ASSERT_EQ(packet->height, height);
      // The renderer delivers its rows from the bottom up, so they are unpacked into the top-down
      // order of the decoded packet before comparing.
      EXPECT_EQ(packet->pixels, quibtest::unpackBottomUp({raw, size}, width, height));
      // The build above was given no flags, so the expected position is that of an ordinary
      // subtitle, worked out from the size of its own picture.
      const auto placement = placeQuibPicture(width, height, 720, 480, false);
      ASSERT_TRUE(placement.has_value());
      EXPECT_EQ(packet->left, placement->left);
      EXPECT_EQ(packet->top, placement->top);
      EXPECT_EQ(packet->right, placement->right);
      EXPECT_EQ(packet->bottom, placement->bottom);
      EXPECT_EQ(packet->palette[1], (std::array<uint8_t, 3>{32, 32, 32}));
    }
  }
}

TEST(SubtitleBuilder, PlacesFlaggedSubtitlesOverTheWholeFrame) {
  ScratchFolder folder;
  const std::string output = folder.file("flags.quib");
  SubtitleBuilder builder({pinnedFont(), {}});
  // The list may be shorter than the file: two flags meet five subtitles, and the third, which has
  // no flag, is placed like one with flag 0.
  const std::vector<int32_t> flags = {0, 1};
  ASSERT_TRUE(builder.buildSubtitleAvi(wide(textFixture("utf8_lf.srt")), wide(output), 720, 576, &flags).succeeded);
  const auto file = readQuibFile(output);
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->packets.size(), 5u);
  const std::pair<int, int> bottoms[] = {{519, 519}, {576, 0}, {519, 519}};
  for (size_t i = 0; i < 3; ++i) {
    const auto packet = quibtest::decodeQuibPacket(file->packets[i]);
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->bottom, bottoms[i].first) << i;
    // The flagged picture covers 0, 0 to 720, 576, the full frame size, while its unflagged
    // neighbours end at row 519.
    if (i == 1) {
      EXPECT_EQ(packet->left, 0);
      EXPECT_EQ(packet->top, 0);
      EXPECT_EQ(packet->right, 720);
    }
  }
}

TEST(SubtitleBuilder, SkipsSubtitlesThatCannotBeStoredAndSaysSo) {
  ScratchFolder folder;
  const std::string output = folder.file("edge.quib");
  CollectedLines messages;
  SubtitleBuilder builder({pinnedFont(), messages.sink()});
  const SubtitleBuildResult result =
      builder.buildSubtitleAvi(wide(textFixture("edge_cases.srt")), wide(output), 720, 480);
  ASSERT_TRUE(result.succeeded) << result.error;
  // One subtitle that cannot be stored costs only itself: the build succeeds, the other five are
  // written and a single message names the one left out.
  EXPECT_EQ(result.packetCount, 5u);
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_NE(messages.lines[0].find("Subtitle 5 skipped"), std::string::npos);
  const auto file = readQuibFile(output);
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->packets.size(), 5u);
  // A subtitle without lines still gets a packet with its time text, so it is counted and keeps
  // its place between its neighbours.
  const auto empty = quibtest::decodeQuibPacket(file->packets[2]);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(file->packets[2].size(), 53u) << "a subtitle without lines is a picture of 0 x 0";
  EXPECT_EQ(empty->timeText, "[00:00:05.000-00:00:06.000]");
  // Eighteen lines are more than the frame holds: the tall picture is moved up into the frame.
  const auto tall = quibtest::decodeQuibPacket(file->packets[4]);
  ASSERT_TRUE(tall.has_value());
  EXPECT_GT(tall->height, 434);
  EXPECT_EQ(tall->top, 0);
  // The bottom is the last row inside the picture, so with a top of 0 it is one less than the
  // height: a picture of 450 rows would end at 449.
  EXPECT_EQ(tall->bottom, tall->height - 1);
}

TEST(SubtitleBuilder, FailsWithoutLeavingAFile) {
  ScratchFolder folder;
  // The start needs three digits for its hours, while the time text of a packet has two. The file
  // therefore loads, but its only subtitle is skipped, which gives a different error from a file
  // in which no subtitle was found.
  const std::string onlyLate = folder.file("late.srt");
  ASSERT_TRUE(avitest::writeFile(onlyLate, avitest::bytesOf("1\n100:00:00,000 --> 100:00:01,000\nToo late.\n")));
  // Each case breaks one thing and leaves the rest valid, so the message can be tied to that
  // cause.
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    int32_t width, height;
    std::string error;  // the start of the message
  };
  const std::string output = folder.file("out.quib");
  const Case cases[] = {
      {"an unknown extension", textFixture("utf8_lf.srt") + ".txt", output, 720, 480, "Not an SRT"},
      {"a missing input", textFixture("missing.srt"), output, 720, 480, "Unable to read subtitle file: "},
      {"no subtitle in the input", textFixture("malformed_starts_with_text.srt"), output, 720, 480, "No subtitles"},
      {"no subtitle that can be stored", onlyLate, output, 720, 480, "No subtitle of "},
      {"an output that cannot be created", textFixture("utf8_lf.srt"), folder.file("missing/out.quib"), 720, 480,
       "Unable to open file: " + folder.file("missing/out.quib")},
      {"no frame", textFixture("utf8_lf.srt"), output, 0, 480, "Invalid frame size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollectedLines messages;
    SubtitleBuilder builder({pinnedFont(), messages.sink()});
    const SubtitleBuildResult result = builder.buildSubtitleAvi(wide(c.input), wide(c.output), c.width, c.height);
    EXPECT_FALSE(result.succeeded);
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // beginning of the message. The text after it may vary.
    EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << result.error;
    // A size of -1 means nothing exists at the path. Five of the cases share one output name, so a
    // file left by one would also be noticed by the next.
    EXPECT_EQ(platform::sizeOfPath(c.output), -1) << "no output file";
  }
}

// Each packet shows the whole menu in a full-frame picture, and packet i is the menu with button i
// highlighted. Three buttons therefore give three packets of 720 x 480.
TEST(SubtitleBuilder, WritesOneMenuPacketPerButton) {
  ScratchFolder folder;
  const std::string output = folder.file("menu.quib");
  SubtitleBuilder builder({pinnedFont(), {}});
  AviWriter* writer = builder.openSubtitleAvi(wide(output), 720, 480);
  ASSERT_NE(writer, nullptr);
  MenuRectangle rectangles[3];
  for (int i = 0; i < 3; ++i) {
    // The tops are 50, 150 and 250, far enough apart for the rows searched below not to overlap.
    rectangles[i].setLeft(50);
    rectangles[i].setTop(50 + 100 * i);
  }
  const std::vector<const MenuRectangle*> buttons = {&rectangles[0], &rectangles[1], &rectangles[2]};
  // Texts belong to the rectangles by position: the first text goes to the first button.
  ASSERT_TRUE(builder.writeMenuTextSubtitles(writer, 720, 480, buttons, {u"Play", u"Chapters", u"Audio"}));
  EXPECT_EQ(builder.closeSubtitleAvi(writer), 0);

  const auto file = readQuibFile(output);
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->packets.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("packet " + std::to_string(i));
    const auto packet = quibtest::decodeQuibPacket(file->packets[i]);
    ASSERT_TRUE(packet.has_value());
    // Only the first packet covers a span of time, from zero to the largest time the text can
    // express. The others start and end at that largest time.
    EXPECT_EQ(packet->timeText, i == 0 ? "[00:00:00:000-99:99:99:999]" : "[99:99:99:999-99:99:99:999]");
    EXPECT_EQ(packet->left, 0);
    EXPECT_EQ(packet->top, 0);
    EXPECT_EQ(packet->right, 720);
    EXPECT_EQ(packet->bottom, 480);
    // Red text only on the highlighted button's rows.
    for (int button = 0; button < 3; ++button) {
      int red = 0;
      // Looks at 70 rows around each button: rows 40 to 109 for the first, 140 to 209 for the
      // second and 240 to 309 for the third. Pixel value 3 is the red of the highlight, and a
      // pixel's place is its row times 720 plus its column.
      for (int y = rectangles[button].getTop() - 10; y < rectangles[button].getTop() + 60; ++y) {
        for (int x = 0; x < 720; ++x) red += packet->pixels[static_cast<size_t>(y) * 720 + x] == 3;
      }
      if (button == i) {
        EXPECT_GT(red, 0) << "button " << button;
      } else {
        EXPECT_EQ(red, 0) << "button " << button;
      }
    }
  }
}

TEST(SubtitleBuilder, ReportsMenuFilesThatCannotBeMade) {
  ScratchFolder folder;
  const std::string path = folder.file("missing/menu.quib");
  SubtitleBuilder builder({pinnedFont(), {}});
  // Unlike buildSubtitleAvi, which reports failure in its result, opening a menu file throws. FAIL
  // keeps the test from passing when nothing is thrown.
  try {
    builder.openSubtitleAvi(wide(path), 720, 480);
    FAIL() << "no exception";
  } catch (const PemuException& exception) {
    EXPECT_EQ(exception.getMessage(), "Unable to open file : " + path + " in SubtitleBuilder::openSubtitleAvi");
  }

  // A missing rectangle writes nothing.
  const std::string output = folder.file("menu.quib");
  AviWriter* writer = builder.openSubtitleAvi(wide(output), 720, 480);
  MenuRectangle rectangle;
  // The first rectangle is valid, yet it gets no packet either: one null among the buttons refuses
  // the whole call rather than leaving a menu with some of its packets.
  EXPECT_FALSE(builder.writeMenuTextSubtitles(writer, 720, 480, {&rectangle, nullptr}, {u"Play", u"Stop"}));
  // The writer stays open after a refused write and still has to be closed. What results is a
  // readable file with a stream but no packets.
  EXPECT_EQ(builder.closeSubtitleAvi(writer), 0);
  const auto file = readQuibFile(output);
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->packets.empty());
}

TEST(SubtitleBuilder, ConvertsEachInputIntoItsOwnFileOfTheRunFolder) {
  ScratchFolder inputs;
  ScratchFolder run;
  // Both inputs are called movie but lie in different folders and have different extensions, so
  // output names made from the bare name alone would collide in the run folder.
  std::filesystem::create_directories(inputs.file("a"));
  std::filesystem::create_directories(inputs.file("b"));
  std::filesystem::copy_file(textFixture("utf8_lf.srt"), inputs.file("a/movie.srt"));
  std::filesystem::copy_file(textFixture("microdvd.sub"), inputs.file("b/movie.sub"));

  CollectedLines messages;
  const TextSubtitleConversion first =
      convertTextSubtitleFile(wide(inputs.file("a/movie.srt")), run.path(), 720, 480, messages.sink());
  const TextSubtitleConversion second =
      convertTextSubtitleFile(wide(inputs.file("b/movie.sub")), run.path(), 720, 480, messages.sink());
  ASSERT_TRUE(first.succeeded()) << first.error;
  ASSERT_TRUE(second.succeeded()) << second.error;
  EXPECT_NE(first.quibPath, second.quibPath);
  for (const auto* conversion : {&first, &second}) {
    const std::string path = encodeUtf8String(conversion->quibPath).value();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(run.path()));
    // The output name is the input's bare name, a hyphen and a further part that keeps the two
    // apart. Only the fixed beginning and the extension are checked, as callers take the path from
    // quibPath.
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("movie-", 0), 0u);
    EXPECT_EQ(std::filesystem::path(path).extension(), ".quib");
  }
  const auto a = readQuibFile(encodeUtf8String(first.quibPath).value());
  const auto b = readQuibFile(encodeUtf8String(second.quibPath).value());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->packets.size(), 5u);
  EXPECT_EQ(b->packets.size(), 7u);

  const TextSubtitleConversion failed = convertTextSubtitleFile(wide(textFixture("malformed_dot_milliseconds.srt")),
                                                                run.path(), 720, 480, messages.sink());
  EXPECT_FALSE(failed.succeeded());
  EXPECT_TRUE(failed.quibPath.empty());
  // The two entries are the results of the first two conversions; a third would be a partial file
  // of the failed one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.path()), {}), 2) << "nothing left of the failure";
  EXPECT_FALSE(convertTextSubtitleFile(wide(inputs.file("a/movie.srt")), "", 720, 480).succeeded());
}

TEST(SubtitleBuilder, ToolConvertsEveryFixtureThatHoldsSubtitles) {
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/srt2quib";
  ScratchFolder folder;
  // Each fixture comes with the number of packets it must yield. Zero stands for an input without
  // a usable subtitle, for which the tool has to fail instead of writing an empty file.
  const std::pair<const char*, int> fixtures[] = {
      {"utf8_lf.srt", 5},
      {"utf8_crlf.srt", 5},
      {"utf8_bom_lf.srt", 5},
      {"utf8_bom_crlf.srt", 5},
      {"utf16le_bom.srt", 5},
      {"cp1252.srt", 2},
      {"edge_cases.srt", 5},
      {"edge_long_line.srt", 1},
      {"malformed_missing_time.srt", 1},
      {"malformed_text_without_number.srt", 2},
      {"malformed_starts_with_text.srt", 0},
      {"malformed_dot_milliseconds.srt", 0},
      {"microdvd.sub", 7},
      {"microdvd_malformed.sub", 1},
  };
  for (const auto& [fixture, packets] : fixtures) {
    SCOPED_TRACE(fixture);
    const std::string output = folder.file(std::string(fixture) + ".quib");
    // Single quotes keep the shell from splitting or expanding the paths. Both output streams go
    // to files that each round overwrites, so the error text read below belongs to the current
    // fixture.
    const std::string command = "'" + tool + "' '" + textFixture(fixture) + "' '" + output + "' 720 576 >" +
                                folder.file("stdout") + " 2>" + folder.file("stderr");
    const int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only for a process that exited by itself, so this has to hold
    // before the exit code is looked at.
    ASSERT_TRUE(WIFEXITED(status));
    if (packets == 0) {
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_NE(fileBytes(folder.file("stderr")).find("No subtitles found"), std::string::npos);
      EXPECT_EQ(platform::sizeOfPath(output), -1);
      continue;
    }
    // On failure the tool's own error output is shown with the fixture's name, which saves running
    // it again by hand.
    EXPECT_EQ(WEXITSTATUS(status), 0) << fileBytes(folder.file("stderr"));
    const auto file = readQuibFile(output);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->streamCount, 1);
    EXPECT_EQ(file->trackType, kChunkKindBitmapSubtitle);
    EXPECT_EQ(file->format.height, 576u);
    EXPECT_EQ(file->packets.size(), static_cast<size_t>(packets));
  }
  const std::string usage = "'" + tool + "' only-one-argument 2>/dev/null";
  // A call with too few arguments ends with exit code 1, the same code as a failed conversion.
  const int status = std::system(usage.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(SubtitleBuilder, ResultsTakeTheirNameOnlyWhenWholeAndNeverReplaceTheirInput) {
  const std::string tool = std::string(PEMU_TOOLS_DIR) + "/srt2quib";
  ScratchFolder folder;
  const std::string input = folder.file("in.srt"), output = folder.file("out.quib");
  const std::string subtitles = fileBytes(textFixture("utf8_lf.srt"));
  ASSERT_TRUE(avitest::writeFile(input, avitest::bytesOf(subtitles)));
  // The link gives the input a second name with the output's usual extension, so comparing names
  // alone would not reveal that both are one file.
  ASSERT_EQ(::symlink(input.c_str(), folder.file("link.quib").c_str()), 0);
  // Run after each attempt that must fail. Comparing the full set of names also catches a
  // temporary file left behind, which the two content checks would miss.
  const auto keepsEverything = [&] {
    EXPECT_EQ(fileBytes(output), "OLD");
    EXPECT_EQ(fileBytes(input), subtitles);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"in.srt", "link.quib", "out.quib"}));
  };

  // A failed conversion, in the library and in the tool cut short by a file-size cap, keeps the older file.
  ASSERT_TRUE(avitest::writeFile(output, avitest::bytesOf("OLD")));
  CollectedLines messages;
  SubtitleBuilder builder({pinnedFont(), messages.sink()});
  EXPECT_FALSE(
      builder.buildSubtitleAvi(wide(textFixture("malformed_starts_with_text.srt")), wide(output), 720, 480).succeeded);
  keepsEverything();
  // The cap of 2048 stops the tool while it is writing, after the input has been read and
  // converted. The older output must survive this as well, so the new data cannot be written
  // straight over it.
  ProgramRun run = runProgram(tool, {"in.srt", "out.quib"}, folder.path(), {}, 2048);
  EXPECT_EQ(run.exitCode, 1);
  keepsEverything();

  // The input as the output, by any spelling or link, is refused.
  for (const std::string& name : {std::string("in.srt"), std::string("./in.srt"), folder.file("link.quib")}) {
    SCOPED_TRACE(name);
    // The relative names are resolved in the scratch folder the tool runs in. The three spellings
    // are the plain name, one with a leading ./ and the full path of the symbolic link.
    run = runProgram(tool, {"in.srt", name}, folder.path());
    EXPECT_EQ(run.exitCode, 1);
    // The message repeats the output name as it was given, not the file it leads to.
    EXPECT_EQ(run.err, "srt2quib: Output file " + name + " is the input file in.srt\n");
    keepsEverything();
  }

  // A new result gets 0666 less the umask, as with any program.
  for (const auto& [mask, permissions] : {std::pair<mode_t, mode_t>{022, 0644}, {027, 0640}, {002, 0664}}) {
    // The tool inherits the mask of this process. The old mask is put back right after the run and
    // before any check, since a failing ASSERT would leave the test with the changed mask still in
    // force. For 027 the expected mode is 0666 without those bits, 0640.
    const mode_t before = ::umask(mask);
    run = runProgram(tool, {"in.srt", "new.quib"}, folder.path());
    ::umask(before);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat info;
    ASSERT_EQ(::stat(folder.file("new.quib").c_str(), &info), 0);
    // st_mode also holds the file type, so only the nine permission bits are compared. The file is
    // removed afterwards, which makes every round create it anew under its own mask.
    EXPECT_EQ(info.st_mode & 0777, permissions) << std::oct << mask;
    ::unlink(folder.file("new.quib").c_str());
  }
}

}  // namespace
