// The reader over every AVI file in the test data: the facts below were measured on the files independently.

#include "reader_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string kAviFolder = std::string(PEMU_TEST_DATA_DIR) + "/avi/";
const std::string kVideoFolder = std::string(PEMU_TEST_DATA_DIR) + "/video/";

// What one file must look like when opened. The defaults keep rows short: a refused file needs
// only its name and the flag, and a file without a video track can leave out size, frames and
// code, which are compared for video tracks only.
struct FileFacts {
  const char* name;
  bool opens;
  const char* kinds = "";     // track types in stream order: V video, A audio
  int32_t indexEntries = -1;  // -1: no idx1
  uint32_t width = 176, height = 144;
  uint32_t frames = 0;  // the video stream's strh length
  const char* eightCC = "PEMUPM50";
};

// Gives the `opens` column a readable word in the rows where opening must fail.
constexpr bool kRefused = false;

// Damage does not always mean refusal: the truncated file must still open, with -1 for its index,
// and the one named for its idx1 size must still give 30 entries. Index entries are counted over
// the whole file, so with audio the number can exceed the frames, as in audio_pcm.avi with 25
// against 15.
const FileFacts kAviFiles[] = {
    {"ac3_1000byte_chunks.avi", true, "VA", 60, 176, 144, 15},
    {"ac3_spill_past_end.avi", true, "VA", 52, 176, 144, 30, "XVIDXVID"},
    {"audio_ac3_384k.avi", true, "VA", 44, 176, 144, 15},
    {"audio_first.avi", true, "AV", 107, 176, 144, 30},
    {"audio_lead_6s.avi", true, "VA", 449, 176, 144, 120},
    {"audio_mp2.avi", true, "VA", 109, 176, 144, 30},
    {"audio_mp3_cbr.avi", true, "VA", 103, 176, 144, 30},
    {"audio_mp3_vbr.avi", true, "VA", 103, 176, 144, 30},
    {"audio_only.avi", true, "A", 77},
    {"audio_pcm.avi", true, "VA", 25, 176, 144, 15},
    {"avix_continuation.avi", true, "VA", 52, 176, 144, 30},
    {"bframe_multi.avi", true, "V", 30, 176, 144, 30},
    {"bframe_unpacked.avi", true, "V", 30, 176, 144, 30},
    {"cif_30fps.avi", true, "V", 15, 352, 288, 15},
    {"class0_lowercase.avi", true, "V", 15, 176, 144, 15, "pemupm50"},
    {"class0_pem4_pm55.avi", true, "V", 15, 176, 144, 15, "PEM4PM55"},
    {"class0_xvid_xvid.avi", true, "V", 15, 176, 144, 15, "XVIDXVID"},
    {"class1_pemu_pemu.avi", true, "V", 15, 176, 144, 15, "PEMUPEMU"},
    {"class2_pemu_pem4.avi", true, "V", 15, 176, 144, 15, "PEMUPEM4"},
    {"class3_mp4v_pm50.avi", true, "V", 15, 176, 144, 15, "MP4VPM50"},
    {"class4_mp4v_pemu.avi", true, "V", 15, 176, 144, 15, "MP4VPEMU"},
    {"class5_mp4v_pem3.avi", true, "V", 15, 176, 144, 15, "MP4VPEM3"},
    {"class6_mp4v_xvid.avi", true, "V", 15, 176, 144, 15, "MP4VXVID"},
    {"class6_pemu_mp4v.avi", true, "V", 15, 176, 144, 15, "PEMUMP4V"},
    {"codec311.avi", true, "V", 30, 176, 144, 30, "PEM3PEM3"},
    {"d1_pal.avi", true, "V", 10, 720, 576, 10},
    {"damaged_empty_movi.avi", kRefused},
    {"damaged_garbage_after_vol.avi", true, "V", 30, 176, 144, 30},
    {"damaged_idx1_size.avi", true, "V", 30, 176, 144, 30},
    {"damaged_no_idx1.avi", true, "VA", -1, 176, 144, 30},
    {"damaged_not_riff.avi", kRefused},
    {"damaged_strf_size.avi", kRefused},
    {"damaged_truncated.avi", true, "VA", -1, 176, 144, 30},
    {"data_partitioned.avi", true, "V", 30, 176, 144, 30},
    {"db_chunks.avi", true, "V", 30, 176, 144, 30},
    {"fullhd.avi", true, "V", 3, 1920, 1080, 3},
    {"gmc.avi", true, "V", 30, 176, 144, 30, "XVIDXVID"},
    {"hh_16fps.avi", true, "V", 16, 176, 144, 16},
    {"hh_178wide.avi", true, "V", 15, 178, 144, 15},
    {"hh_burst.avi", true, "V", 10, 176, 144, 10},
    {"hh_lowrate.avi", true, "VA", 210, 176, 144, 60},
    {"interlaced.avi", true, "V", 30, 176, 144, 30},
    {"junk_in_movi.avi", true, "V", 30, 176, 144, 30},
    {"mp3_3frames_per_chunk.avi", true, "VA", 28, 176, 144, 15},
    {"mpeg_quant.avi", true, "V", 30, 176, 144, 30},
    {"multi_audio_named.avi", true, "VAAA", 117, 176, 144, 15},
    {"nine_audio.avi", true, "VAAAAAAAAA", 357, 176, 144, 15},
    {"obmc_synthetic.avi", true, "V", 30, 176, 144, 30},
    {"packed_as_muxed.avi", true, "V", 30, 176, 144, 30, "XVIDXVID"},
    {"packed_pb.avi", true, "V", 29, 176, 144, 29, "XVIDXVID"},
    {"packed_pb_pb.avi", true, "V", 28, 176, 144, 28, "XVIDXVID"},
    {"packed_pb_then_i.avi", true, "V", 28, 176, 144, 28, "XVIDXVID"},
    {"qpel.avi", true, "V", 30, 176, 144, 30},
    {"qvga_ntsc.avi", true, "V", 59, 320, 240, 59},
    {"rvlc_synthetic.avi", true, "V", 30, 176, 144, 30},
    {"thirteen_audio.avi", kRefused},  // a thirteenth audio stream
    {"video_only.avi", true, "V", 30, 176, 144, 30},
};

// Each of these files has a single video track, so in every row the index entries equal the
// frames.
const FileFacts kVideoFiles[] = {
    {"altscan_cif.avi", true, "V", 20, 352, 288, 20},
    {"bvop_packets_cif.avi", true, "V", 20, 352, 288, 20},
    {"c311_qvga.avi", true, "V", 30, 320, 240, 30, "PEM3PEM3"},
    {"datapart_cif.avi", true, "V", 20, 352, 288, 20},
    {"il_bvop_cif.avi", true, "V", 20, 352, 288, 20},
    {"il_qpel_cif.avi", true, "V", 20, 352, 288, 20},
    {"interlaced_d1.avi", true, "V", 10, 720, 480, 10},
    {"intra_qcif.avi", true, "V", 10, 176, 144, 10},
    {"ip_cif.avi", true, "V", 30, 352, 288, 30},
    {"ipb_cif.avi", true, "V", 30, 352, 288, 30},
    {"mpegquant_cif.avi", true, "V", 20, 352, 288, 20},
    {"mv4_aic_cif.avi", true, "V", 20, 352, 288, 20},
    {"oddsize.avi", true, "V", 20, 200, 120, 20},
    {"qpel_cif.avi", true, "V", 30, 352, 288, 30},
    {"resync_cif.avi", true, "V", 20, 352, 288, 20},
    {"shorthdr_qcif.avi", true, "V", 20, 176, 144, 20, "H263H263"},
    {"xvid_gmc_cif.avi", true, "V", 30, 352, 288, 30, "XVIDXVID"},
    {"xvid_qpel_b_cif.avi", true, "V", 30, 352, 288, 30, "XVIDXVID"},
};

// Asks for entries 0, 1, 2 and so on until one is refused; the number of the first refused entry
// is the count. The values filled in along the way are ignored.
int32_t countIndexEntries(AviReader* reader) {
  int32_t n = 0, stream, kind;
  uint32_t size, key;
  while (aviin_get_index_entry(reader, n, &stream, &kind, &size, &key) == 0) ++n;
  return n;
}

// Compares one file with its row. A failed ASSERT leaves only this function, so the caller's loop
// goes on to the next file, and the trace adds the file's name to each failure.
void checkFile(const std::string& folder, const FileFacts& facts) {
  SCOPED_TRACE(facts.name);
  ReaderPtr reader(aviin_open(folder + facts.name, 0));
  ASSERT_EQ(reader != nullptr, facts.opens);
  // Reached with no reader only when the row expects a refusal, as the assertion above has already
  // compared the two.
  if (!reader) return;
  int32_t count = 0, withData = 0;
  ASSERT_EQ(aviin_get_summary(reader.get(), &count, &withData), 0);
  const std::string kinds = facts.kinds;
  // Must hold before the loop, which uses the track number as an index into `kinds`.
  ASSERT_EQ(count, static_cast<int32_t>(kinds.size()));
  EXPECT_EQ(withData, 0);
  for (int32_t n = 0; n < count; ++n) {
    int32_t type = 0;
    ASSERT_EQ(aviin_get_track_type(reader.get(), n, &type), 0);
    EXPECT_EQ(type, kinds[n] == 'V' ? kChunkKindVideo : kChunkKindAudio) << n;
    // Size, length and code are asked of video tracks only; audio formats have a test of their
    // own.
    if (kinds[n] != 'V') continue;
    AviVideoFormat format;
    uint32_t length = 0;
    ASSERT_EQ(aviin_get_video_format(reader.get(), n, &format, &length), 0);
    EXPECT_EQ(format.width, facts.width);
    EXPECT_EQ(format.height, facts.height);
    EXPECT_EQ(length, facts.frames);
    EXPECT_STREQ(format.eightCC, facts.eightCC);
  }
  // A negative count is a marker, not a number to compare: the reader must then have recorded no
  // index position, which it shows as 0.
  if (facts.indexEntries < 0) {
    EXPECT_EQ(reader->idx1Position, 0);
  } else {
    EXPECT_EQ(countIndexEntries(reader.get()), facts.indexEntries);
  }
}

// Every AVI file in the folder is in the table, so that none goes unchecked.
template <size_t N>
void checkTableCoversFolder(const std::string& folder, const FileFacts (&table)[N]) {
  // Works in one direction, from the folder to the table. A file added to the folder without a row
  // fails here, which makes whoever adds it write down its facts.
  std::set<std::string> listed;
  for (const FileFacts& facts : table) listed.insert(facts.name);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Looks at the folder itself, not at folders below it, and passes over files with another
    // extension.
    if (entry.path().extension() == ".avi") {
      EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path();
    }
  }
}

}  // namespace

// The coverage check reports without stopping, so the rows are still checked when a file is
// missing from the table.
TEST(AviReaderFixtures, EveryFileOfTheAviFolder) {
  checkTableCoversFolder(kAviFolder, kAviFiles);
  for (const FileFacts& facts : kAviFiles) checkFile(kAviFolder, facts);
}

TEST(AviReaderFixtures, EveryFileOfTheVideoFolder) {
  checkTableCoversFolder(kVideoFolder, kVideoFiles);
  for (const FileFacts& facts : kVideoFiles) checkFile(kVideoFolder, facts);
}

TEST(AviReaderFixtures, AudioFormatsAndNames) {
  ReaderPtr reader(aviin_open(kAviFolder + "multi_audio_named.avi", 0));
  ASSERT_TRUE(reader);
  // The names are given with explicit lengths because the stored name includes its closing NUL:
  // "English" is 7 letters and counts as 8. The French literal is split after \xA7, as the "a"
  // that follows would otherwise be read as another hexadecimal digit. Rate over scale is the
  // number of stream units per second: 1225 / 32 is about 38.28, and 44100 divided by that gives
  // 1152 samples in each unit.
  struct Expected {
    uint16_t tag;
    uint32_t samplesPerSecond;
    uint16_t extraSize;
    uint32_t scale, rate;
    std::string name;
  } expected[] = {
      {0x55, 44100, 12, 32, 1225, std::string("English\0", 8)},
      {0x2000, 48000, 0, 4, 125,
       std::string("Fran\xC3\xA7"
                   "ais (commentaire)\0",
                   24)},
      {0x50, 48000, 22, 3, 125, std::string("Director's commentary with the composer and the editor\0", 55)},
  };
  for (int32_t i = 0; i < 3; ++i) {
    AviAudioFormat format;
    // Track 0 is the video, so the audio tracks start at 1.
    ASSERT_EQ(aviin_get_audio_format(reader.get(), i + 1, &format), 0);
    EXPECT_EQ(format.formatTag, expected[i].tag) << i;
    EXPECT_EQ(format.samplesPerSecond, expected[i].samplesPerSecond) << i;
    EXPECT_EQ(format.extraSize, expected[i].extraSize) << i;
    EXPECT_EQ(format.scale, expected[i].scale) << i;
    EXPECT_EQ(format.rate, expected[i].rate) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(format.name), format.nameLength), expected[i].name) << i;
  }

  // A 16-byte wave format without the extra-size field.
  ReaderPtr pcm(aviin_open(kAviFolder + "audio_pcm.avi", 0));
  ASSERT_TRUE(pcm);
  AviAudioFormat format;
  // The numbers fit together: 16 bits are 2 bytes, a 4-byte block holds two such samples, and
  // 192000 bytes per second are 48000 blocks. With no extra-size field in the file, the reader
  // must still give 0 and not a leftover value.
  ASSERT_EQ(aviin_get_audio_format(pcm.get(), 1, &format), 0);
  EXPECT_EQ(format.formatTag, 1);
  EXPECT_EQ(format.averageBytesPerSecond, 192000u);
  EXPECT_EQ(format.blockAlign, 4);
  EXPECT_EQ(format.bitsPerSample, 16);
  EXPECT_EQ(format.extraSize, 0);
  EXPECT_EQ(format.sampleSize, 4u);
  EXPECT_EQ(format.nameLength, 0u);
}

// The file continues in a second part. The main header tells of 15 frames while the OpenDML total
// is 30, and the 30 agrees with the video stream's length in the table, so the two counts must be
// kept apart.
TEST(AviReaderFixtures, ContinuationPartsAndIndexEntries) {
  ReaderPtr reader(aviin_open(kAviFolder + "avix_continuation.avi", 0));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->mainHeader.totalFrames, 15u);
  EXPECT_EQ(reader->odmlTotalFrames, 30u);
  int32_t stream, kind;
  uint32_t size, key;
  // Entries of all streams share one numbering in index order: entry 0 belongs to the video and
  // entry 1 to the audio. The key value comes back as 16, so callers must test for nonzero, not
  // for 1.
  ASSERT_EQ(aviin_get_index_entry(reader.get(), 0, &stream, &kind, &size, &key), 0);
  EXPECT_EQ(stream, 0);
  EXPECT_EQ(kind, kChunkKindVideo);
  EXPECT_EQ(size, 3495u);
  EXPECT_EQ(key, 16u);
  ASSERT_EQ(aviin_get_index_entry(reader.get(), 1, &stream, &kind, &size, &key), 0);
  EXPECT_EQ(stream, 1);
  EXPECT_EQ(kind, kChunkKindAudio);
  EXPECT_EQ(size, 417u);
}
