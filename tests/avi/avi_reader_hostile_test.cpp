// Files whose sizes lie: the reader refuses them or reads only what is there, and never reads or copies outside
// a chunk, its list or the file.

#include "reader_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using avitest::Bytes;
using avitest::RiffBuilder;

namespace {

// A small media file with every kind of header chunk the reader copies from, and where each size field lies.
struct SampleFile {
  Bytes bytes;
  // Offset of each 32-bit size field, keyed by the label given to mark. The case table further
  // down looks labels up with at(), which throws on one that was not marked.
  std::map<std::string, size_t> sizeFields;
  size_t moviPosition = 0;
};

SampleFile sampleFile() {
  SampleFile f;
  RiffBuilder b;
  // Must run just before the chunk or list is written: the builder then stands where the
  // four-character id will go, and the size follows 4 bytes on. For RIFF, at position 0, that
  // gives 4.
  auto mark = [&](const std::string& name) { f.sizeFields[name] = b.position() + 4; };
  mark("RIFF");
  b.riff("AVI ");
  mark("hdrl");
  b.list("hdrl");
  mark("avih");
  b.chunk("avih", avitest::avihBytes({}));
  mark("strl");
  const avitest::StreamLayout video = avitest::videoStream();
  b.list("strl");
  mark("strh");
  b.chunk("strh", avitest::strhBytes(video.header));
  mark("strf");
  b.chunk("strf", video.format);
  mark("strd");
  b.chunk("strd", avitest::streamDataBytes(7, Bytes(6, 1)));
  // This size sits inside the strd payload, straight before its 6 data bytes. Six is even, so no
  // pad byte follows, and counting back 6 + 4 from the end of the chunk lands on it.
  f.sizeFields["strd data"] = b.position() - 6 - 4;
  mark("strn");
  b.chunk("strn", "video");
  b.end();
  const avitest::StreamLayout audio = avitest::audioStream();
  b.list("strl").chunk("strh", avitest::strhBytes(audio.header));
  mark("wave strf");
  b.chunk("strf", audio.format);
  mark("audio strn");
  b.chunk("strn", "English").end();
  const avitest::StreamLayout text = avitest::textStream("Subtitle track");
  b.list("strl").chunk("strh", avitest::strhBytes(text.header));
  mark("text strf");
  b.chunk("strf", text.format);
  mark("text strn");
  b.chunk("strn", *text.name).end();
  mark("odml");
  b.list("odml");
  mark("dmlh");
  b.chunk("dmlh", Bytes(244, 0)).end();
  b.end();
  b.list("PMDT");
  mark("MTDA");
  b.chunk("MTDA", "metadata").end();
  f.moviPosition = b.position();
  mark("movi");
  b.list("movi").chunk("00dc", "abcd").chunk("01wb", "xy").end();
  mark("idx1");
  b.chunk("idx1", avitest::idx1Bytes({{"00dc", 0x10, 4, 4}, {"01wb", 0, 16, 2}}));
  b.end();
  f.bytes = b.bytes();
  return f;
}

// Either is for sizes where refusing and opening are both acceptable; such a case still opens and
// queries the file, but its result is not compared.
enum class Outcome { Opens, Refused, Either };

// Reads every byte of a block the reader hands out, so that a block shorter than its length shows up under the
// address sanitizer.
void touch(const uint8_t* bytes, uint32_t length) {
  // Volatile keeps the compiler from dropping a sum that nobody uses, and the reads with it.
  volatile uint32_t sum = 0;
  for (uint32_t i = 0; bytes && i < length; ++i) sum = sum + bytes[i];
}

// Opens the file; when it opens, asks for everything there is to ask.
bool openAndQuery(const Bytes& bytes) {
  ReaderPtr reader = openBytes(bytes);
  if (!reader) return false;
  int32_t count = 0, withData = 0;
  EXPECT_EQ(aviin_get_summary(reader.get(), &count, &withData), 0);
  // Runs up to and including count, so the last round asks the getters for a number just outside
  // the stream table.
  for (int32_t n = 0; n <= count; ++n) {
    int32_t type;
    AviVideoFormat video;
    AviAudioFormat audio;
    uint32_t length;
    aviin_get_track_type(reader.get(), n, &type);
    if (aviin_get_video_format(reader.get(), n, &video, &length) == 0) {
      touch(video.name, video.nameLength);
      touch(video.streamData, video.streamDataSize);
    }
    if (aviin_get_audio_format(reader.get(), n, &audio) == 0) touch(audio.name, audio.nameLength);
    aviin_get_bitmap_subtitle_format(reader.get(), n, &video, &length);
  }
  touch(reader->metadata.data, reader->metadata.size);
  int32_t stream, kind;
  uint32_t size, key;
  // The cap of 100 bounds the work when the index is damaged; otherwise the loop ends at the first
  // number the getter refuses.
  for (int32_t n = 0; n < 100 && aviin_get_index_entry(reader.get(), n, &stream, &kind, &size, &key) == 0; ++n) {
  }
  return true;
}

}  // namespace

// The baseline for the tests below: if the untouched sample did not open, an expected refusal
// would prove nothing. The 6, 7 and 8 are the lengths of the strd data, of "English" and of
// "metadata".
TEST(AviReaderHostile, TheSampleFileItselfOpens) {
  const SampleFile f = sampleFile();
  ReaderPtr reader = openBytes(f.bytes);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->streamCount, 3);
  EXPECT_EQ(reader->videoFormats[0].streamDataSize, 6u);
  EXPECT_EQ(reader->audioFormats[0].nameLength, 7u);
  EXPECT_EQ(reader->textSubtitleCount, 1);
  EXPECT_EQ(reader->metadata.size, 8u);
}

// Each case overwrites one size field in a fresh copy of the sample and leaves the rest as it was.
// A "strd data" size of 7 is one more than the 6 bytes there, so it is refused.
TEST(AviReaderHostile, SizesThatLieEndInARefusalOrAreCutToWhatIsThere) {
  struct Case {
    const char* field;
    uint32_t size;
    Outcome outcome;
  } cases[] = {
      {"RIFF", 0, Outcome::Refused},
      {"RIFF", 4, Outcome::Refused},
      {"RIFF", 0xFFFFFFFF, Outcome::Opens},
      {"hdrl", 0xFFFFFFFF, Outcome::Refused},  // swallows the movi list
      {"hdrl", 0, Outcome::Refused},
      {"avih", 0xFFFFFFFF, Outcome::Refused},
      {"avih", 8, Outcome::Either},
      {"strl", 0xFFFFFFFF, Outcome::Either},
      {"strl", 4, Outcome::Refused},  // no "strh"
      {"strh", 20, Outcome::Refused},
      {"strh", 0xFFFFFFF0, Outcome::Refused},
      {"strf", 0xFFFFFFFF, Outcome::Refused},
      {"strd", 4, Outcome::Refused},
      {"strd", 0xFFFFFFFF, Outcome::Refused},
      {"strd data", 0x7FFFFFFF, Outcome::Refused},
      {"strd data", 7, Outcome::Refused},
      {"strn", 0x8000, Outcome::Refused},
      {"strn", 0xFFFFFFFF, Outcome::Refused},
      {"wave strf", 0xFFFFFFFF, Outcome::Refused},
      {"wave strf", 2, Outcome::Either},
      {"audio strn", 0x7FFFFFFF, Outcome::Refused},
      {"text strf", 0xFFFFFFFF, Outcome::Refused},
      {"text strn", 0xFFFFFFFF, Outcome::Refused},
      {"text strn", 3, Outcome::Opens},  // too short to be named "Subtitle"
      {"odml", 0xFFFFFFFF, Outcome::Either},
      {"dmlh", 0xFFFFFFFF, Outcome::Refused},
      {"dmlh", 0, Outcome::Opens},
      {"MTDA", 0x7FFFFFFF, Outcome::Refused},
      {"MTDA", 0xFFFFFFFF, Outcome::Refused},
      {"movi", 0xFFFFFFFF, Outcome::Opens},
      {"movi", 2, Outcome::Refused},  // at its end at once, and the index is out of step
      {"idx1", 0xFFFFFFF0, Outcome::Opens},
  };
  const SampleFile sample = sampleFile();
  for (const Case& c : cases) {
    Bytes bytes = sample.bytes;
    const size_t field = sample.sizeFields.at(c.field);
    // RIFF sizes are little-endian: 0x8000 is stored as 00 80 00 00.
    for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<uint8_t>(c.size >> (8 * i));
    const bool opened = openAndQuery(bytes);
    if (c.outcome != Outcome::Either) {
      EXPECT_EQ(opened, c.outcome == Outcome::Opens) << c.field << " " << c.size;
    }
  }
}

TEST(AviReaderHostile, AFileCutShortAnywhereIsNeverReadPastItsEnd) {
  const SampleFile sample = sampleFile();
  for (size_t length = 0; length < sample.bytes.size(); ++length) {
    const Bytes prefix(sample.bytes.begin(), sample.bytes.begin() + static_cast<long>(length));
    const bool opened = openAndQuery(prefix);
    // The movi list header takes 12 bytes: "LIST", the size and "movi". A prefix that ends before
    // them must be refused; for longer ones no result is demanded.
    if (length < sample.moviPosition + 12) {
      EXPECT_FALSE(opened) << length;
    }
  }
}

TEST(AviReaderHostile, AnyOneByteOfTheHeadersOverwrittenNeverEndsInACrash) {
  const SampleFile sample = sampleFile();
  // Goes over the whole file, movie data and index included. In the top byte of a size, 0x80 gives
  // a value that is negative when taken as signed, and 0xFF one near the 32-bit limit. The result
  // is ignored, since a changed byte may or may not matter.
  for (size_t offset = 0; offset < sample.bytes.size(); ++offset) {
    for (uint8_t value : {uint8_t(0x00), uint8_t(0x80), uint8_t(0xFF)}) {
      Bytes bytes = sample.bytes;
      bytes[offset] = value;
      openAndQuery(bytes);
    }
  }
}
