// Whole muxing runs, read back: the streams and their order, the chunks and their bytes, the indexes, the
// interleave, the metadata and menu lists, "AVIX" parts, appended titles, and failures that leave nothing behind.
#include "joindle/byte_order.h"
#include "joindle/joindle.h"
#include "mux_run.h"
#include "quib_fixture.h"
#include "read_back.h"
#include "test_files.h"
#include "tests/common/avi_records_builder.h"
#include "tests/common/riff_tree.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using joindle::StreamKind;
using namespace joindle_test;

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, uint64_t from, uint64_t size) {
  return {bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + size)};
}

const std::vector<std::string> kSubtitleTimes = {"[00:00:00.100-00:00:00.500]", "[00:00:00.800-00:00:01.000]",
                                                 "[00:00:01.000-00:00:01.300]", "[00:00:01.900-00:00:03.000]"};

class JoindleMux : public testing::Test {
 protected:
  void SetUp() override {
    writeQuibFile(folder.file("subs.quib"), kSubtitleTimes);
    writeFile(folder.file("meta1.bin"), {'m', 'e', 't', 'a', 0, 1, 2});
    writeFile(folder.file("meta2.bin"), {'R', 'D', 'F', 0});
    // A menu chunk file as the title writer makes it: LIST "PMNU", a tree, then a menu video with "MRIF".
    std::vector<uint8_t> menu = {'L', 'I', 'S', 'T', 0,   0, 0, 0, 'P', 'M', 'N',
                                 'U', 'M', 'E', 'N', 'U', 2, 0, 0, 0,   7,   9};
    std::vector<uint8_t> video = readFile(dataFile("avi/video_only.avi"));
    std::copy_n("MRIF", 4, video.begin());
    menu.insert(menu.end(), video.begin(), video.end());
    menu.push_back(0x42);  // an odd length
    putLe32(menu.data() + 4, static_cast<uint32_t>(menu.size() - 8));
    headerChunk = menu;
    writeFile(folder.file("headerChunk.tmp"), menu);
  }

  std::vector<std::string> titleVector(const std::string& output) const {
    return {"-o",   output,
            "-W",   "1",
            "-v",   dataFile("avi/audio_mp3_cbr.avi"),
            "--a0", dataFile("avi/audio_mp3_cbr.avi"),
            "-a",   dataFile("audio/tone.mp3"),
            "-a",   dataFile("audio/tone.ac3"),
            "-b",   folder.file("subs.quib"),
            "-M",   folder.file("meta1.bin"),
            "-M",   folder.file("meta2.bin"),
            "-h",   folder.file("headerChunk.tmp")};
  }

  ScratchFolder folder;
  std::vector<uint8_t> headerChunk;
};

TEST_F(JoindleMux, StreamsChunksAndIndexes) {
  const std::string out = folder.file("out.pemu");
  const MuxRun run = mux(titleVector(out));
  ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
  const MuxedFile m = readMuxed(out);

  const std::vector<StreamKind> kinds = {StreamKind::Video, StreamKind::Audio, StreamKind::Audio, StreamKind::Audio,
                                         StreamKind::Subtitle};
  const std::vector<size_t> counts = {30, 73, 96, 79, 4};
  ASSERT_EQ(m.streams.size(), kinds.size());
  EXPECT_EQ(m.avihStreams, kinds.size());
  EXPECT_EQ(m.avihTotalFrames, 30u);
  for (size_t s = 0; s < kinds.size(); ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(m.streams[s].kind, kinds[s]);
    EXPECT_EQ(m.ofStream(s).size(), counts[s]);
    EXPECT_EQ(m.streams[s].header.length, counts[s]);  // no stream here counts bytes
  }
  EXPECT_EQ(getLe16(m.streams[2].format.data()), 0x55);
  EXPECT_EQ(getLe16(m.streams[3].format.data()), 0x2000);
  // Quib files have no frame rate: the packets are timed on the video's.
  EXPECT_EQ(m.streams[4].header.rate, 15u);
  EXPECT_EQ(m.streams[4].header.scale, 1u);
  EXPECT_EQ(m.parts.size(), 1u);

  // Chunk ids number the streams in output order.
  const char* suffix[] = {"dc", "wb", "wb", "wb", "sb"};
  for (const MuxedChunk& c : m.chunks) {
    char id[5] = {};
    std::memcpy(id, &c.id, 4);
    EXPECT_EQ(std::string(id), (c.stream < 10 ? "0" : "") + std::to_string(c.stream) + suffix[c.stream]);
  }

  // idx1: every data chunk in movie order, with its size; key flags on video key frames and on everything else.
  ASSERT_EQ(m.idx1.size(), m.chunks.size());
  for (size_t i = 0; i < m.chunks.size(); ++i) {
    EXPECT_EQ(m.idx1[i].dataPosition, m.chunks[i].dataPosition) << i;
    EXPECT_EQ(m.idx1[i].size, m.chunks[i].size) << i;
    EXPECT_EQ(m.idx1[i].id, m.chunks[i].id) << i;
    EXPECT_EQ(m.idx1[i].keyFrame, m.chunks[i].stream != 0 || m.chunks[i].keyFrame) << i;
  }
  size_t videoKeys = 0;
  for (const MuxedChunk& c : m.ofStream(0)) videoKeys += c.keyFrame ? 1 : 0;
  EXPECT_EQ(videoKeys, 2u);

  EXPECT_EQ(interleaveProblem(m), "");
}

TEST_F(JoindleMux, ChunkBytesAreTheSourceBytes) {
  const std::string out = folder.file("out.pemu");
  ASSERT_EQ(mux(titleVector(out)).result, 0);
  const MuxedFile m = readMuxed(out);

  // The MP3 file's frames, without its two tags, are the audio stream's chunks one after the other.
  const std::vector<uint8_t> mp3 = readFile(dataFile("audio/tone.mp3"));
  std::vector<uint8_t> audio;
  for (const MuxedChunk& c : m.ofStream(2)) {
    const std::vector<uint8_t> bytes = m.data(c);
    audio.insert(audio.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(audio, slice(mp3, 321, mp3.size() - 321 - 128));

  const MuxedFile source = readMuxed(dataFile("avi/audio_mp3_cbr.avi"));
  for (size_t s : {0, 1}) {
    const auto from = source.ofStream(s);
    const auto to = m.ofStream(s);
    ASSERT_EQ(from.size(), to.size());
    for (size_t i = 0; i < from.size(); ++i) ASSERT_EQ(source.data(from[i]), m.data(to[i])) << s << "/" << i;
  }
  const auto packets = m.ofStream(4);
  for (size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(m.data(packets[i]), quibPacket(kSubtitleTimes[i], static_cast<uint8_t>(0x10 + i)));
  }
}

// Large chunks are copied by the kernel, small ones through the block reader; either way every byte is the
// source's, in a file with both sizes (video chunks of up to 29 KiB).
TEST_F(JoindleMux, LargeAndSmallChunksAreCopiedAlike) {
  const std::string out = folder.file("out.pemu");
  const std::string avi = dataFile("avi/fullhd.avi");
  ASSERT_EQ(mux({"-o", out, "-W", "1", "--remux", avi}).result, 0);
  const MuxedFile m = readMuxed(out);
  const MuxedFile source = readMuxed(avi);
  ASSERT_EQ(m.streams.size(), source.streams.size());
  bool large = false, small = false;
  for (size_t s = 0; s < source.streams.size(); ++s) {
    const auto from = source.ofStream(s);
    const auto to = m.ofStream(s);
    ASSERT_EQ(from.size(), to.size());
    for (size_t i = 0; i < from.size(); ++i) {
      ASSERT_EQ(source.data(from[i]), m.data(to[i])) << s << "/" << i;
      (from[i].size >= (16u << 10) ? large : small) = true;
    }
  }
  EXPECT_TRUE(large && small);
}

// Every chunk of stream `stream` in `to` (whose bytes are `toBytes`) holds the data of the same chunk in `from`, and
// the pad byte after a chunk of odd size is zero.
void expectSameChunksPaddedWithZeros(const MuxedFile& from, const MuxedFile& to, const std::vector<uint8_t>& toBytes,
                                     size_t stream) {
  const auto a = from.ofStream(stream), b = to.ofStream(stream);
  ASSERT_EQ(a.size(), b.size()) << "stream " << stream;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(from.data(a[i]), to.data(b[i])) << stream << "/" << i;
    if (b[i].size & 1) {
      ASSERT_EQ(toBytes[b[i].dataPosition + b[i].size], 0) << "pad of " << stream << "/" << i;
    }
  }
}

// Chunks whose headers stay as they are go to the output as runs of source bytes, large chunks starting a run and
// small ones joining it, through the pad bytes of odd chunks where the source holds a zero there. A source whose
// order is the output's (two audio chunks before each frame) with large video chunks of odd and even sizes, and
// pad bytes that are not zero in some places: every chunk's data must be the source's and every pad byte zero,
// in one part and in many (part ends cut the runs).
TEST_F(JoindleMux, RunsOfUnchangedChunksKeepEveryByteAndZeroPads) {
  avitest::AviLayout layout;
  layout.streams.push_back(avitest::videoStream());
  avitest::WaveFormatFields pcm;
  pcm.formatTag = 1;
  pcm.channels = 1;
  pcm.samplesPerSecond = 8000;
  pcm.averageBytesPerSecond = 8000;
  pcm.blockAlign = 1;
  pcm.bitsPerSample = 8;
  avitest::StreamLayout audio = avitest::audioStream(pcm);
  audio.header.scale = 1;
  audio.header.rate = 8000;
  audio.header.sampleSize = 1;
  layout.streams.push_back(audio);
  const int frames = 24;
  for (int f = 0; f < frames; ++f) {
    for (int a = 0; a < 2; ++a) {
      avitest::Bytes samples(static_cast<size_t>(a ? 159 : 161), 0);  // 20 ms each, odd sizes
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(f * 7 + a * 3 + i);
      layout.chunks.push_back({"01wb", samples, 0x10});
    }
    avitest::Bytes picture(static_cast<size_t>(17000 + 37 * f), 0);  // above the kernel-copy size, odd and even
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(f + i * 13);
    layout.chunks.push_back({"00dc", picture, f % 12 == 0 ? 0x10u : 0u});
  }
  avitest::Bytes source = avitest::buildAvi(layout);
  // Pad bytes that are not zero after every third odd chunk.
  const auto top = avitest::riffChunksBetween(source, 12, source.size());
  const auto movi = std::find_if(top.begin(), top.end(), [](const auto& c) { return c.type == "movi"; });
  ASSERT_NE(movi, top.end());
  int odd = 0;
  for (const auto& c : avitest::riffChunksBetween(source, movi->position + 12, movi->position + 8 + movi->size)) {
    if ((c.size & 1) && ++odd % 3 == 0) source[c.position + 8 + c.size] = 0x5A;
  }
  const std::string path = folder.file("interleaved.avi");
  writeFile(path, source);

  const MuxedFile from = readMuxed(path);
  for (const uint64_t partLimit : {uint64_t{1} << 30, uint64_t{64} << 10}) {
    SCOPED_TRACE(partLimit);
    const std::string out = folder.file("out.pemu");
    const MuxRun run = mux({"-o", out, "-W", "1", "--remux", path}, partLimit);
    ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
    const MuxedFile to = readMuxed(out);
    const std::vector<uint8_t> bytes = readFile(out);
    for (size_t stream = 0; stream < 2; ++stream) expectSameChunksPaddedWithZeros(from, to, bytes, stream);
    if (partLimit < (1u << 30)) {
      EXPECT_GT(to.parts.size(), 2u);
    }
  }
}

// Large chunks gather with the bytes written between them (here MP3 frames of another file) and go to the file in
// large moves; a chunk larger than a pipe goes straight to the file between them. Frames of 100 KB and one of
// 1.5 MB, odd and even sizes, in one part and in many (part ends rewrite sizes of bytes gathered before): every
// chunk's data must be its source's, in order, and every pad byte zero.
TEST_F(JoindleMux, LargeChunksWithAnotherFilesFramesBetweenThemKeepEveryByte) {
  avitest::AviLayout layout;
  layout.streams.push_back(avitest::videoStream());
  for (int f = 0; f < 24; ++f) {
    avitest::Bytes picture(static_cast<size_t>(f == 17 ? (3u << 19) + 1 : 100000 + 37 * f), 0);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(f * 5 + i * 11 + (i >> 12));
    layout.chunks.push_back({"00dc", picture, f % 12 == 0 ? 0x10u : 0u});
  }
  const std::string path = folder.file("large.avi");
  writeFile(path, avitest::buildAvi(layout));
  const std::vector<uint8_t> mp3 = readFile(dataFile("audio/tone.mp3"));

  const MuxedFile from = readMuxed(path);
  for (const uint64_t partLimit : {uint64_t{1} << 30, uint64_t{1} << 20}) {
    SCOPED_TRACE(partLimit);
    const std::string out = folder.file("out.pemu");
    const MuxRun run = mux({"-o", out, "-W", "1", "-v", path, "-a", dataFile("audio/tone.mp3")}, partLimit);
    ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
    const MuxedFile to = readMuxed(out);
    expectSameChunksPaddedWithZeros(from, to, readFile(out), 0);
    std::vector<uint8_t> audio;
    for (const MuxedChunk& c : to.ofStream(1)) {
      const std::vector<uint8_t> frame = to.data(c);
      audio.insert(audio.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(audio, slice(mp3, 321, mp3.size() - 321 - 128));
    if (partLimit < (1u << 30)) {
      EXPECT_GT(to.parts.size(), 2u);
    }
  }
}

TEST_F(JoindleMux, MetadataBeforeMovieDataAndTheMenuChunkUnchanged) {
  const std::string out = folder.file("out.pemu");
  ASSERT_EQ(mux(titleVector(out)).result, 0);
  const MuxedFile m = readMuxed(out);
  const std::vector<uint8_t> bytes = readFile(out);

  std::vector<std::string> order;
  for (const TopChunk& c : m.firstPart) order.push_back(c.id + (c.type.empty() ? "" : "/" + c.type));
  EXPECT_EQ(order, (std::vector<std::string>{"LIST/hdrl", "LIST/PMDT", "LIST/PMNU", "LIST/movi", "idx1"}));

  // PMDT: one MTDA per metadata file, in argument order, with the file's bytes.
  const TopChunk& pmdt = m.firstPart[1];
  uint64_t pos = pmdt.position + 12;
  for (const char* name : {"meta1.bin", "meta2.bin"}) {
    const std::vector<uint8_t> meta = readFile(folder.file(name));
    EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos) + 4), "MTDA");
    EXPECT_EQ(getLe32(&bytes[pos + 4]), meta.size());
    EXPECT_EQ(slice(bytes, pos + 8, meta.size()), meta);
    pos += 8 + meta.size() + (meta.size() & 1);
  }
  EXPECT_EQ(pos, pmdt.position + 8 + pmdt.size);

  // The menu chunk file is a child of the RIFF, byte for byte (with a pad byte after its odd length), where a walk
  // that enters only RIFF forms and "AVI" lists finds its PMNU list.
  const TopChunk& pmnu = m.firstPart[2];
  EXPECT_EQ(slice(bytes, pmnu.position, headerChunk.size()), headerChunk);
  EXPECT_EQ(bytes[pmnu.position + headerChunk.size()], 0);
  uint64_t walk = 12;
  uint64_t menuTree = 0;
  while (walk + 12 <= bytes.size() && menuTree == 0) {
    const uint32_t size = getLe32(&bytes[walk + 4]);
    if (std::equal(&bytes[walk + 8], &bytes[walk + 12], "PMNU")) menuTree = walk + 12;
    walk += 8 + size;
  }
  EXPECT_EQ(menuTree, pmnu.position + 12);
}

TEST_F(JoindleMux, ContinuationPartsAtALoweredLimit) {
  const std::string whole = folder.file("whole.pemu");
  const std::string split = folder.file("split.pemu");
  ASSERT_EQ(mux(titleVector(whole)).result, 0);
  const MuxRun run = mux(titleVector(split), 48 * 1024);
  ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
  const MuxedFile a = readMuxed(whole);
  const MuxedFile b = readMuxed(split);

  ASSERT_GT(b.parts.size(), 2u);
  EXPECT_EQ(b.parts[0].type, "AVI ");
  uint64_t end = 0;
  for (size_t i = 0; i < b.parts.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(b.parts[i].type, "AVIX");
    }
    EXPECT_LE(b.parts[i].size + 8ull, 48 * 1024 + 16 * 1024) << "part " << i;
    end = b.parts[i].position + 8 + b.parts[i].size;
  }
  EXPECT_EQ(end, readFile(split).size());

  // The same chunks in the same order, only spread over parts; the idx1 covers the first part alone.
  ASSERT_EQ(a.chunks.size(), b.chunks.size());
  for (size_t i = 0; i < a.chunks.size(); ++i) {
    ASSERT_EQ(a.chunks[i].stream, b.chunks[i].stream) << i;
    ASSERT_EQ(a.data(a.chunks[i]), b.data(b.chunks[i])) << i;
    EXPECT_EQ(a.chunks[i].keyFrame, b.chunks[i].keyFrame) << i;
  }
  const uint64_t firstPartEnd = b.parts[0].position + 8 + b.parts[0].size;
  size_t inFirstPart = 0;
  for (const MuxedChunk& c : b.chunks) inFirstPart += c.dataPosition < firstPartEnd ? 1 : 0;
  ASSERT_EQ(b.idx1.size(), inFirstPart);
  for (size_t i = 0; i < inFirstPart; ++i) EXPECT_EQ(b.idx1[i].dataPosition, b.chunks[i].dataPosition);
  for (size_t s = 0; s < b.streams.size(); ++s) EXPECT_EQ(b.streams[s].header.length, a.streams[s].header.length);
  EXPECT_EQ(b.avihTotalFrames, 30u);
  EXPECT_EQ(interleaveProblem(b), "");
}

TEST_F(JoindleMux, AppendedTitleFollowsTheExistingBytes) {
  const std::string out = folder.file("out.pemu");
  ASSERT_EQ(mux(titleVector(out)).result, 0);
  std::vector<uint8_t> before = readFile(out);
  before.push_back(0x33);  // an odd-sized menu chunk may end the file
  writeFile(out, before);

  const MuxRun run = mux({"-o", out, "-W", "1", "-v", dataFile("avi/video_only.avi"), "-j", "1"});
  ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
  const std::vector<uint8_t> after = readFile(out);
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(slice(after, 0, before.size()), before);
  EXPECT_EQ(std::string(after.begin() + static_cast<long>(before.size()),
                        after.begin() + static_cast<long>(before.size()) + 4),
            "RIFF");
  EXPECT_EQ(before.size() + 8 + getLe32(&after[before.size() + 4]), after.size());

  // The title on its own: its chunks are the video's, its idx1 counts from its own movie list.
  const std::vector<uint8_t> title = slice(after, before.size(), after.size() - before.size());
  writeFile(folder.file("title.avi"), title);
  const MuxedFile m = readMuxed(folder.file("title.avi"), false);
  ASSERT_EQ(m.streams.size(), 1u);
  ASSERT_EQ(m.chunks.size(), 30u);
  ASSERT_EQ(m.idx1.size(), 30u);
  for (size_t i = 0; i < 30; ++i) EXPECT_EQ(m.idx1[i].dataPosition, m.chunks[i].dataPosition);
  // The OpenDML indexes count from the start of the whole file.
  const auto& super = m.file->streams()[0].superIndex;
  ASSERT_TRUE(super.has_value());
  ASSERT_EQ(super->entries.size(), 1u);
  EXPECT_EQ(std::string(after.begin() + static_cast<long>(super->entries[0].offset),
                        after.begin() + static_cast<long>(super->entries[0].offset) + 4),
            "ix00");
}

TEST_F(JoindleMux, JoinedFilesContinueTheFirstGroup) {
  const std::string out = folder.file("joined.pemu");
  const std::string avi = dataFile("avi/audio_mp3_cbr.avi");
  const MuxRun run = mux({"-o", out, "-W", "1", "--remux", avi, "-b", folder.file("subs.quib"), "--joinFile", avi, "-b",
                          folder.file("subs.quib")});
  ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
  const MuxedFile m = readMuxed(out);
  ASSERT_EQ(m.streams.size(), 3u);
  EXPECT_EQ(m.ofStream(0).size(), 60u);
  // 73 chunks a group; the first gets four silent frames so that the second group's audio starts with its video.
  EXPECT_EQ(m.ofStream(1).size(), 150u);
  EXPECT_EQ(m.avihTotalFrames, 60u);
  const auto packets = m.ofStream(2);
  ASSERT_EQ(packets.size(), 8u);
  // The second group starts after 30 frames at 15 per second: its time texts move by two seconds.
  auto timeText = [&](size_t i) {
    const std::vector<uint8_t> bytes = m.data(packets[i]);
    return std::string(bytes.begin(), bytes.begin() + 27);
  };
  EXPECT_EQ(timeText(0), kSubtitleTimes[0]);
  EXPECT_EQ(timeText(4), "[00:00:02.100-00:00:02.500]");
  EXPECT_EQ(timeText(7), "[00:00:03.900-00:00:05.000]");
  EXPECT_EQ(interleaveProblem(m), "");

  // A second video without a join marker starts the next group too.
  ASSERT_EQ(mux({"-o", out, "-W", "1", "-v", avi, "-v", avi}).result, 0);
  EXPECT_EQ(readMuxed(out).ofStream(0).size(), 60u);
}

TEST_F(JoindleMux, MenuVideoPacketsComeFirst) {
  const std::string out = folder.file("headMenu.avi");
  const MuxRun run = mux({"-o", out, "--remux", dataFile("avi/audio_mp3_cbr.avi"), "-b", folder.file("subs.quib"), "-m",
                          "1", "-U", "1", "-W", "1"});
  ASSERT_EQ(run.result, 0) << (run.errors.empty() ? "" : run.errors[0]);
  const MuxedFile m = readMuxed(out);
  size_t packetsBeforeVideo = 0;
  for (const MuxedChunk& c : m.chunks) {
    if (c.stream == 0) break;
    packetsBeforeVideo += c.stream == 2 ? 1 : 0;
  }
  EXPECT_EQ(packetsBeforeVideo, 4u);
}

TEST_F(JoindleMux, FailuresLeaveNothingBehind) {
  const std::string out = folder.file("out.pemu");
  const std::string avi = dataFile("avi/audio_mp3_cbr.avi");
  writeFile(folder.file("notalist.tmp"), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
  const std::vector<std::vector<std::string>> failing = {
      {"-o", out, "-W", "1", "-v", avi, "-x", "1"},
      {"-o", out, "-W", "1", "-v", folder.file("missing.avi")},
      {"-o", out, "-W", "1", "-v", avi, "-M", folder.file("missing.bin")},
      {"-o", out, "-W", "1", "-v", avi, "--a1", avi},
      {"-o", out, "-W", "1", "-a", dataFile("audio/tone.mp3")},
      {"-o", out, "-W", "1", "-v", avi, "--remux", avi},
      {"-o", out, "-W", "1", "-v", avi, "-a", dataFile("avi/damaged_not_riff.avi")},
      {"-o", out, "-W", "1", "-v", avi, "-b", avi},
      {"-o", out, "-W", "1", "-v", avi, "-h", folder.file("notalist.tmp")},
      {"-o", out, "-W", "1", "--remux", avi, "--joinFile", dataFile("avi/video_only.avi")},
      {"-o", out, "-W", "1", "-v", avi, "-j", "1"},
      {"-o", folder.path(), "-W", "1", "-v", avi},
      {"-o", out, "-W", "0", "-v", avi, "-a", dataFile("audio/tone.mp2")},  // larger than one part may be
  };
  const std::set<std::string> entries = folder.names();
  for (const auto& words : failing) {
    std::string line;
    for (const std::string& w : words) line += w + " ";
    SCOPED_TRACE(line);
    const MuxRun run = mux(words, 60 * 1024);
    EXPECT_NE(run.result, 0);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_FALSE(run.errors[0].empty());
    EXPECT_EQ(folder.names(), entries);
  }

  // An appended title that fails once its bytes have begun leaves the file as it was.
  ASSERT_EQ(mux({"-o", out, "-W", "1", "-v", avi}).result, 0);
  const std::vector<uint8_t> before = readFile(out);
  EXPECT_NE(mux({"-o", out, "-W", "1", "-v", avi, "-h", folder.file("notalist.tmp"), "-j", "1"}).result, 0);
  EXPECT_EQ(readFile(out), before);
}

TEST_F(JoindleMux, ProgressRisesToItsTotalOnce) {
  const MuxRun run = mux(titleVector(folder.file("out.pemu")));
  ASSERT_EQ(run.result, 0);
  ASSERT_EQ(run.progress.size(), 100u);
  for (size_t i = 0; i < run.progress.size(); ++i) {
    EXPECT_EQ(run.progress[i], std::make_pair(int(i) + 1, 100));
  }
  EXPECT_TRUE(run.errors.empty());
}

TEST_F(JoindleMux, PlainAviWithoutOpenDml) {
  const std::string out = folder.file("plain.avi");
  ASSERT_EQ(
      mux({"-o", out, "-W", "0", "-v", dataFile("avi/audio_mp3_cbr.avi"), "-a", dataFile("audio/tone.mp2")}).result, 0);
  const MuxedFile m = readMuxed(out);
  EXPECT_FALSE(m.file->streams()[0].superIndex.has_value());
  std::vector<std::string> lists;
  for (const TopChunk& c : m.firstPart) lists.push_back(c.id + "/" + c.type);
  EXPECT_EQ(lists, (std::vector<std::string>{"LIST/hdrl", "LIST/movi", "idx1/"}));
  EXPECT_EQ(m.ofStream(1).size(), 105u);
  ASSERT_EQ(m.idx1.size(), m.chunks.size());
  EXPECT_EQ(interleaveProblem(m), "");
}

TEST_F(JoindleMux, JoinedFormatsMustAgreeUnlessAllowedToDiffer) {
  const std::string out = folder.file("joined.pemu");
  const std::string small = dataFile("avi/video_only.avi");
  const std::string large = dataFile("avi/d1_pal.avi");
  const MuxRun refused = mux({"-o", out, "-W", "1", "-v", small, "-v", large});
  EXPECT_NE(refused.result, 0);
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_NE(refused.errors[0].find("-U 1"), std::string::npos);

  ASSERT_EQ(mux({"-o", out, "-W", "1", "-v", small, "-v", large, "-U", "1"}).result, 0);
  const MuxedFile m = readMuxed(out);
  EXPECT_EQ(m.ofStream(0).size(), 40u);
  EXPECT_EQ(getLe32(m.streams[0].format.data() + 4), 176u);  // the first group's header is kept
}

}  // namespace

TEST_F(JoindleMux, AnOutputThatIsOneOfTheInputsIsRefused) {
  const std::vector<uint8_t> video = readFile(dataFile("avi/audio_mp3_cbr.avi"));
  const std::string source = folder.file("movie.avi");
  writeFile(source, video);
  ASSERT_EQ(::symlink(source.c_str(), folder.file("link.pemu").c_str()), 0);
  const struct {
    std::vector<std::string> words;
  } cases[] = {
      {{"-o", source, "-W", "1", "-v", source}},
      {{"-o", folder.path() + "/./movie.avi", "-W", "1", "-v", source}},
      {{"-o", folder.file("link.pemu"), "-W", "1", "-v", source}},
      {{"-o", source, "-W", "1", "-v", dataFile("avi/video_only.avi"), "-a", source}},
      {{"-o", source, "-W", "1", "--remux", source}},
      {{"-o", folder.file("meta1.bin"), "-W", "1", "-v", source, "-M", folder.file("meta1.bin")}},
      {{"-o", source, "-W", "1", "-v", source, "-j", "1"}},
  };
  const std::set<std::string> entries = folder.names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[1]);
    const MuxRun run = mux(c.words);
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0], "The output is one of the inputs : " + c.words[1]);
    EXPECT_EQ(readFile(source), video);
    EXPECT_EQ(folder.names(), entries);
  }
}

TEST_F(JoindleMux, InputsAndOutputsThatAreNotPlainFilesAreRefusedAtOnce) {
  const std::string avi = dataFile("avi/audio_mp3_cbr.avi");
  const std::string fifo = folder.file("pipe.avi");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening the FIFO to read would wait for a writer that never comes.
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"-o", folder.file("out.pemu"), "-W", "1", "-v", fifo}, "Input file is not a plain file : " + fifo},
      {{"-o", folder.file("out.pemu"), "-W", "1", "-v", folder.path()},
       "Input file is not a plain file : " + folder.path()},
      {{"-o", folder.file("out.pemu"), "-W", "1", "-v", avi, "-a", fifo}, "Input file is not a plain file : " + fifo},
      {{"-o", folder.file("out.pemu"), "-W", "1", "-v", avi, "-M", "/dev/zero"},
       "Input file is not a plain file : /dev/zero"},
      // The finished file is renamed over the output, which must not take a device's or a FIFO's name.
      {{"-o", "/dev/null", "-W", "1", "-v", avi}, "The output is not a plain file : /dev/null"},
      {{"-o", fifo, "-W", "1", "-v", avi}, "The output is not a plain file : " + fifo},
  };
  for (const auto& c : cases) {
    const MuxRun run = mux(c.words);
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0], c.error);
  }
  struct stat info;
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(folder.names(),
            (std::set<std::string>{"headerChunk.tmp", "meta1.bin", "meta2.bin", "pipe.avi", "subs.quib"}));
}

TEST_F(JoindleMux, SourcesWhoseCopyTheReaderWouldRefuseAreRefused) {
  const std::string damaged = dataFile("avi/damaged_strf_size.avi");
  const std::string strfMessage =
      "The format of stream 0 gives its size as 44 bytes, its chunk holds 40, in file : " + damaged;
  // A WAVE file and an AVI file whose form type is damaged: containers, never searched for audio frames.
  std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  const std::vector<uint8_t> mp3 = readFile(dataFile("audio/tone.mp3"));
  wave.insert(wave.end(), mp3.begin(), mp3.end());
  writeFile(folder.file("tone.wav"), wave);
  std::vector<uint8_t> avix = readFile(dataFile("avi/audio_mp3_cbr.avi"));
  std::copy_n("AVIY", 4, avix.begin() + 8);
  writeFile(folder.file("damaged-form.avi"), avix);
  const std::string avi = dataFile("avi/audio_mp3_cbr.avi");
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"-v", damaged}, strfMessage},
      {{"--remux", damaged}, strfMessage},
      {{"-v", avi, "-a", damaged}, strfMessage},
      {{"-v", avi, "-a", folder.file("tone.wav")}, "Not an AVI file : " + folder.file("tone.wav")},
      {{"-v", avi, "-a", folder.file("damaged-form.avi")}, "Not an AVI file : " + folder.file("damaged-form.avi")},
  };
  const std::set<std::string> entries = folder.names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back());
    std::vector<std::string> words = {"-o", folder.file("out.pemu"), "-W", "1"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const MuxRun run = mux(words);
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0], c.error);
    EXPECT_EQ(folder.names(), entries);
  }
}
