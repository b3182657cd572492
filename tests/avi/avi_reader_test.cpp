/*
 * Feeds small made-up AVI files to the reader and checks what it accepts, what it records and
 * which reason it gives for a refusal. Most tests describe a file as an AviLayout, let buildAvi
 * turn it into bytes and pass those to openBytes, which gives a null reader on refusal; other
 * shapes are written with RiffBuilder. An open reader is checked through its own fields and
 * through the aviin_ getters, which return 0 on success and 1 on refusal, except aviin_has_idx1,
 * which returns the answer itself. Streams are numbered in file order across kinds, while
 * kindIndex counts within one kind.
 */
#include "reader_files.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using avitest::AviLayout;
using avitest::Bytes;
using avitest::RiffBuilder;
using avitest::StreamLayout;

namespace {

// Six bytes of data are enough for a movie list that opens even without an index; an empty chunk
// would not be, as a later test shows.
const avitest::MovieChunk kOneChunk = {"00dc", Bytes(6, 0x42), 0x10};

// The streams are given by the caller, the movie list holds the one chunk above, and the rest
// keeps the defaults of AviLayout, which include an idx1 chunk.
AviLayout layoutWith(std::vector<StreamLayout> streams) {
  AviLayout layout;
  layout.streams = std::move(streams);
  layout.chunks = {kOneChunk};
  return layout;
}

std::vector<StreamLayout> repeated(const StreamLayout& stream, int count) {
  return std::vector<StreamLayout>(count, stream);
}

// A refused call is noted as a failure but does not stop the test, so the caller still gets a
// value to compare.
int32_t trackType(AviReader* reader, int32_t n) {
  int32_t type = -1;
  EXPECT_EQ(aviin_get_track_type(reader, n, &type), 0);
  return type;
}

// The names carry a length and are not read as terminated strings. A null name gives an empty
// string, so tests that must tell a missing name from an empty one look at the pointer itself.
std::string nameOf(const uint8_t* name, uint32_t length) {
  return name ? std::string(reinterpret_cast<const char*>(name), length) : std::string();
}

}  // namespace

// The list id must match exactly, while the form may be in lower case: "RIFF" with "avi " opens,
// "riff" with "AVI " does not. "AVIX", the form of the further lists in an OpenDML file, cannot
// start one.
TEST(AviReader, AcceptsRiffAndMrifListsOfFormAviOnly) {
  struct Case {
    const char* id;
    const char* form;
    bool opens;
  } cases[] = {
      {"RIFF", "AVI ", true},  {"MRIF", "AVI ", true},  {"RIFF", "avi ", true},  {"RIFF", "AVIX", false},
      {"RIFF", "WAVE", false}, {"LIST", "AVI ", false}, {"RIFX", "AVI ", false}, {"riff", "AVI ", false},
  };
  for (const Case& c : cases) {
    AviLayout layout = layoutWith({avitest::videoStream()});
    layout.riffId = c.id;
    layout.form = c.form;
    ReaderPtr reader = openBytes(avitest::buildAvi(layout));
    EXPECT_EQ(reader != nullptr, c.opens) << c.id << " " << c.form;
  }
}

TEST(AviReader, AfterOpeningTheMovieListIsCurrentAndTheFileRestsOnItsFirstChunk) {
  const Bytes bytes = avitest::buildAvi(layoutWith({avitest::videoStream()}));
  ReaderPtr reader = openBytes(bytes);
  ASSERT_TRUE(reader);
  ASSERT_NE(reader->context, nullptr);
  EXPECT_EQ(reader->context->listType, fourccFromChars("movi"));
  ASSERT_NE(reader->context->parent, nullptr);
  // The movie list hangs directly under the outermost list, so the header list is no longer open
  // by now. Code that closes lists by walking the parents relies on the null at the top.
  EXPECT_EQ(reader->context->parent->id, fourccFromChars("RIFF"));
  EXPECT_EQ(reader->context->parent->parent, nullptr);
  const int64_t position = aviFileTell(reader->file);
  // The position is that of the chunk's id and not of its data, so the next read starts with a
  // whole chunk header.
  EXPECT_EQ(std::string(bytes.begin() + position, bytes.begin() + position + 4), "00dc");
}

// Two limits apply together: 19 streams in the file and 12 of one kind. Each limit is tried at its
// last accepted count and at one more.
TEST(AviReader, StreamAndPerKindLimits) {
  StreamLayout audio = avitest::audioStream();
  StreamLayout other = avitest::videoStream();
  other.header.type = "mids";  // a stream of no known kind still takes a place in the stream table
  // Twelve audio streams and seven of no known kind make 19 without any kind going past 12. The
  // twentieth is again of no known kind, so only the limit on the whole table can refuse it.
  std::vector<StreamLayout> nineteen = repeated(audio, 12);
  for (int i = 0; i < 7; ++i) nineteen.push_back(other);
  std::vector<StreamLayout> twenty = nineteen;
  twenty.push_back(other);
  // Thirteen "Captions" streams open because text streams with such a name belong to no counted
  // kind; they use up places in the stream table and nothing else.
  struct Case {
    const char* what;
    std::vector<StreamLayout> streams;
    bool opens;
  } cases[] = {
      {"19 streams", nineteen, true},
      {"20 streams", twenty, false},
      {"12 audio", repeated(audio, 12), true},
      {"13 audio", repeated(audio, 13), false},
      {"12 video", repeated(avitest::videoStream(), 12), true},
      {"13 video", repeated(avitest::videoStream(), 13), false},
      {"12 bitmap subtitles", repeated(avitest::bitmapSubtitleStream(), 12), true},
      {"13 bitmap subtitles", repeated(avitest::bitmapSubtitleStream(), 13), false},
      {"12 chapters", repeated(avitest::textStream("Chapter"), 12), true},
      {"13 chapters", repeated(avitest::textStream("Chapter"), 13), false},
      {"13 unnamed text streams", repeated(avitest::textStream("Captions"), 13), true},
  };
  for (const Case& c : cases) {
    ReaderPtr reader = openBytes(avitest::buildAvi(layoutWith(c.streams)));
    // Must stop the test on a mismatch: the lines below use the reader whenever it is not null.
    ASSERT_EQ(reader != nullptr, c.opens) << c.what;
    if (!reader) continue;
    int32_t count = 0, withData = 0;
    ASSERT_EQ(aviin_get_summary(reader.get(), &count, &withData), 0);
    EXPECT_EQ(count, static_cast<int32_t>(c.streams.size())) << c.what;
  }
}

// The comparison is with a fixed beginning and heeds case: "Subtitle" needs its 8 characters and
// "Chapter" its 7, whatever comes after them. "Subtitl" is one short and "subtitles" differs in
// its first letter, so both stay unknown.
TEST(AviReader, TextStreamsAreKnownByTheStartOfTheirName) {
  struct Case {
    std::string name;
    int32_t type;
  } cases[] = {
      {"Subtitles", kChunkKindTextSubtitle}, {"Subtitle", kChunkKindTextSubtitle},
      {"Chapter 1", kChunkKindChapter},      {"Chapter", kChunkKindChapter},
      {"Captions", kChunkKindUnknown},       {"Subtitl", kChunkKindUnknown},
      {"Chapte", kChunkKindUnknown},         {"", kChunkKindUnknown},
      {"subtitles", kChunkKindUnknown},
  };
  for (const Case& c : cases) {
    ReaderPtr reader = openBytes(avitest::buildAvi(layoutWith({avitest::textStream(c.name, 1, 2, 3, 4)})));
    ASSERT_TRUE(reader) << c.name;
    EXPECT_EQ(trackType(reader.get(), 0), c.type) << c.name;
  }
  // A text stream without a name is of no known kind either.
  StreamLayout nameless = avitest::textStream("");
  // This leaves out the name altogether, whereas the empty string in the table above is a name of
  // length 0.
  nameless.name.reset();
  ReaderPtr reader = openBytes(avitest::buildAvi(layoutWith({nameless})));
  ASSERT_TRUE(reader);
  EXPECT_EQ(trackType(reader.get(), 0), kChunkKindUnknown);
}

TEST(AviReader, TextAndChapterRecordsTakeTheirPositionFromTheFormatValues) {
  ReaderPtr reader = openBytes(avitest::buildAvi(layoutWith({
      avitest::textStream("Subtitle English", 0x1111, 0x2222, 0x3333, 0x4444),
      avitest::textStream("Chapter list", 5, 0, 0, 0),
  })));
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->textSubtitleCount, 1);
  ASSERT_EQ(reader->chapterCount, 1);
  // Each of the four values fills 16 bits here, so their places can be read off: the first is
  // lowest, the second above it, then the fourth, and the third is on top. The upper half thus has
  // its two values the other way round from the lower half.
  EXPECT_EQ(reader->textSubtitles[0].position, 0x3333444422221111ULL);
  // Opening the file records only where the text lies; the size and the data stay empty.
  EXPECT_EQ(reader->textSubtitles[0].size, 0u);
  EXPECT_EQ(reader->textSubtitles[0].data, nullptr);
  // With the other three values 0, the first value alone is the position.
  EXPECT_EQ(reader->chapters[0].position, 5u);
  // Stream 1 is the first chapter stream, so its index within its kind is 0 although a subtitle
  // stream comes before it.
  EXPECT_EQ(reader->streams[1].kindIndex, 0);
}

// The three streams differ in what follows their format: the first has stream data, a name and one
// more chunk, the second a name that the reader passes over, the third nothing. A subtitle between
// two video streams also shows that stream numbers and per-kind numbers part ways.
TEST(AviReader, VideoStreamsAndBitmapSubtitleStreams) {
  StreamLayout video = avitest::videoStream("PEMU", "PM50", 352, 288, 30);
  video.header.rate = 25;
  video.header.scale = 1;
  video.header.quality = 9000;
  video.streamData = avitest::streamDataBytes(0xDEADBEEF, avitest::bytesOf("secret"));
  video.name = avitest::bytesOf("Main video");
  video.moreChunks = {{"indx", Bytes(24, 0)}};
  StreamLayout subtitle = avitest::bitmapSubtitleStream(720, 480, "pmsb");
  subtitle.name = avitest::bytesOf("sub");
  subtitle.header.length = 4;
  StreamLayout plain = avitest::videoStream("XVID", "XVID", 176, 144, 10);
  ReaderPtr reader = openBytes(avitest::buildAvi(layoutWith({video, subtitle, plain})));
  ASSERT_TRUE(reader);
  int32_t count = 0, withData = 0;
  ASSERT_EQ(aviin_get_summary(reader.get(), &count, &withData), 0);
  EXPECT_EQ(count, 3);
  // Counts the streams that have stream data: only the first one has a "strd" chunk.
  EXPECT_EQ(withData, 1);
  EXPECT_EQ(trackType(reader.get(), 0), kChunkKindVideo);
  EXPECT_EQ(trackType(reader.get(), 1), kChunkKindBitmapSubtitle);
  EXPECT_EQ(trackType(reader.get(), 2), kChunkKindVideo);

  AviVideoFormat format;
  uint32_t length = 0;
  ASSERT_EQ(aviin_get_video_format(reader.get(), 0, &format, &length), 0);
  EXPECT_EQ(length, 30u);
  EXPECT_EQ(format.rate, 25u);
  EXPECT_EQ(format.scale, 1u);
  EXPECT_EQ(format.width, 352u);
  EXPECT_EQ(format.height, 288u);
  // The eight characters are the stream header's handler followed by the compression from the
  // format, "PEMU" and "PM50", with a terminating zero.
  EXPECT_STREQ(format.eightCC, "PEMUPM50");
  EXPECT_EQ(format.quality, 9000u);
  EXPECT_EQ(format.hasStreamData, 1u);
  // The value in front of the stream data is kept apart from it, so "secret" below has its 6 bytes
  // and no header.
  EXPECT_EQ(format.streamDataHeader, 0xDEADBEEFu);
  EXPECT_EQ(nameOf(format.streamData, format.streamDataSize), "secret");
  EXPECT_EQ(nameOf(format.name, format.nameLength), "Main video");
  EXPECT_EQ(format.chunkId[0], '\0');

  ASSERT_EQ(aviin_get_bitmap_subtitle_format(reader.get(), 1, &format, &length), 0);
  // The length comes from the stream header: 4 was set above, not the number of chunks in the
  // movie list, which is 1.
  EXPECT_EQ(length, 4u);
  EXPECT_STREQ(format.eightCC, "pemupmsb");
  EXPECT_EQ(format.width, 720u);
  EXPECT_EQ(format.nameLength, 0u);  // nothing after the format is read for these streams
  EXPECT_EQ(format.name, nullptr);

  ASSERT_EQ(aviin_get_video_format(reader.get(), 2, &format, &length), 0);
  EXPECT_STREQ(format.eightCC, "XVIDXVID");
  EXPECT_EQ(format.hasStreamData, 0u);
  EXPECT_EQ(format.nameLength, 0u);
  // The second video stream of the file, hence 1, though its stream number is 2.
  EXPECT_EQ(reader->streams[2].kindIndex, 1);
}

// The size inside the format must equal the size of the chunk, in both directions: 40 in a chunk
// of 44 and 44 in a chunk of 40 are both refused. A format longer than 40 bytes is fine as long as
// the two agree.
TEST(AviReader, AVideoFormatMustGiveItsOwnSize) {
  struct Case {
    uint32_t headerSize;
    size_t chunkSize;
    bool opens;
  } cases[] = {{40, 40, true}, {40, 44, false}, {44, 40, false}, {44, 44, true}};
  for (const Case& c : cases) {
    StreamLayout video = avitest::videoStream();
    avitest::BitmapInfoFields format;
    format.headerSize = c.headerSize;
    video.format = avitest::bitmapInfoBytes(format);
    // Grows the format with zeros or leaves it as it is, so that the chunk size is set apart from
    // the size written inside.
    video.format.resize(c.chunkSize, 0);
    ReaderPtr reader = openBytes(avitest::buildAvi(layoutWith({video})));
    EXPECT_EQ(reader != nullptr, c.opens) << c.headerSize << "/" << c.chunkSize;
  }
}

// The four format chunks hold 16, 18 + 12 = 30, 18 + 30 = 48 and 18 + 4 = 22 bytes. Each is
// followed by a name, and reading "English" correctly shows that the reader went on from the end
// of the chunk, not from the end of what it copied or of what the extra size claims.
TEST(AviReader, AudioFormatsOfEveryLengthLeaveTheFollowingChunksInReach) {
  avitest::WaveFormatFields pcm;
  pcm.formatTag = 1;
  pcm.withExtraSize = false;  // 16 bytes: no extra-size field at all
  avitest::WaveFormatFields mp3;
  mp3.extra = {1, 0, 2, 0, 0, 0, 0x80, 4, 1, 0, 0x71, 5};
  avitest::WaveFormatFields large;
  large.extra = Bytes(30, 7);  // more extra bytes than the record keeps
  avitest::WaveFormatFields claimsMore;
  claimsMore.extraSize = 22;  // says 22, holds 4
  claimsMore.extra = {9, 9, 9, 9};
  // extraSize is what the file states and keptExtra what the record must hold. For 30 extra bytes
  // the size is still reported but nothing is kept; for the claim of 22 over 4 bytes, the 4 that
  // exist are kept.
  struct Case {
    const char* what;
    avitest::WaveFormatFields wave;
    uint16_t extraSize;
    Bytes keptExtra;
  } cases[] = {
      {"16-byte PCM", pcm, 0, {}},
      {"mp3 with 12 extra bytes", mp3, 12, mp3.extra},
      {"30 extra bytes", large, 30, {}},
      {"extra size past the chunk", claimsMore, 22, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    StreamLayout audio = avitest::audioStream(c.wave, 77);
    audio.header.scale = 32;
    audio.header.rate = 1225;
    audio.header.start = 3;
    audio.header.sampleSize = 0;
    audio.header.initialFrames = 1;
    audio.name = avitest::bytesOf("English");
    // The video stream comes first, so the audio stream is asked for by stream number 1 while
    // being the first of its kind.
    ReaderPtr reader = openBytes(avitest::buildAvi(layoutWith({avitest::videoStream(), audio})));
    ASSERT_TRUE(reader) << c.what;
    EXPECT_EQ(trackType(reader.get(), 1), kChunkKindAudio);
    AviAudioFormat format;
    ASSERT_EQ(aviin_get_audio_format(reader.get(), 1, &format), 0);
    EXPECT_EQ(format.formatTag, c.wave.formatTag) << c.what;
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.samplesPerSecond, 44100u);
    EXPECT_EQ(format.averageBytesPerSecond, 16000u);
    EXPECT_EQ(format.blockAlign, 1152);
    EXPECT_EQ(format.extraSize, c.extraSize) << c.what;
    Bytes kept(format.extra, format.extra + sizeof format.extra);
    Bytes expected = c.keptExtra;
    // Filled up with zeros to the size of the array, so the comparison also requires the unused
    // part of the record to be zero.
    expected.resize(sizeof format.extra, 0);
    EXPECT_EQ(kept, expected) << c.what;
    EXPECT_EQ(format.scale, 32u);
    EXPECT_EQ(format.rate, 1225u);
    EXPECT_EQ(format.start, 3u);
    EXPECT_EQ(format.initialFrames, 1u);
    EXPECT_EQ(nameOf(format.name, format.nameLength), "English") << c.what;
  }
}

// After the format the reader looks for "strd" and then "strn", each only as the very next chunk.
// An unexpected chunk therefore costs the stream its name or data, but the file still opens.
TEST(AviReader, ChunksOfAStreamListAreLookedForInTheirOrder) {
  // "strn" before "strd": once the name is passed, the stream data is not looked for.
  StreamLayout video = avitest::videoStream();
  video.moreChunks = {{"strn", avitest::bytesOf("first")}, {"strd", avitest::streamDataBytes(1, Bytes(4, 0))}};
  // Unknown chunks after the format hide what follows them.
  StreamLayout hidden = avitest::videoStream();
  hidden.moreChunks = {{"JUNK", Bytes(10, 0)}, {"strn", avitest::bytesOf("hidden")}};
  ReaderPtr reader = openBytes(avitest::buildAvi(layoutWith({video, hidden})));
  ASSERT_TRUE(reader);
  AviVideoFormat format;
  uint32_t length;
  ASSERT_EQ(aviin_get_video_format(reader.get(), 0, &format, &length), 0);
  EXPECT_EQ(nameOf(format.name, format.nameLength), "first");
  EXPECT_EQ(format.hasStreamData, 0u);
  ASSERT_EQ(aviin_get_video_format(reader.get(), 1, &format, &length), 0);
  EXPECT_EQ(format.nameLength, 0u);
}

// Unlike the name and the stream data, "indx" is found behind unknown chunks, and also for
// subtitle streams, whose name is not read. The JUNK chunk of 3 bytes has an odd length, so the
// search must step over its pad byte too.
TEST(AviReader, TheOpenDmlSuperIndexOfAStreamIsFoundAfterItsOtherChunks) {
  // The text differs from stream to stream, so a location stored with the wrong stream would be
  // noticed.
  const auto index = [](char stream) { return avitest::bytesOf(std::string("super index of stream ") + stream); };
  StreamLayout video = avitest::videoStream();
  video.moreChunks = {{"strn", avitest::bytesOf("name")}, {"JUNK", Bytes(3, 0)}, {"indx", index('0')}};
  StreamLayout audio = avitest::audioStream();
  audio.moreChunks = {{"indx", index('1')}};
  StreamLayout subtitle = avitest::bitmapSubtitleStream();
  subtitle.moreChunks = {{"indx", index('2')}};
  const Bytes bytes = avitest::buildAvi(layoutWith({video, audio, subtitle, avitest::videoStream()}));
  ReaderPtr reader = openBytes(bytes);
  ASSERT_TRUE(reader);
  for (int n = 0; n < 3; ++n) {
    const AviStreamEntry& entry = reader->streams[n];
    ASSERT_EQ(entry.superIndexSize, index('0').size()) << n;
    // The position is that of the first byte after the 8-byte chunk header. The size is the one
    // stated in the chunk: 23 bytes here, an odd number, without the pad byte.
    const Bytes found(bytes.begin() + entry.superIndexPosition,
                      bytes.begin() + entry.superIndexPosition + entry.superIndexSize);
    EXPECT_EQ(found, index(static_cast<char>('0' + n)));
  }
  // Zero for both means that the stream has no super index; offset 0 is the start of the file and
  // can never be a chunk's data.
  EXPECT_EQ(reader->streams[3].superIndexPosition, 0);
  EXPECT_EQ(reader->streams[3].superIndexSize, 0u);
}

TEST(AviReader, MainHeaderOpenDmlCountAndTheLastMetadataChunk) {
  AviLayout layout = layoutWith({avitest::videoStream()});
  layout.mainHeader.microSecondsPerFrame = 66666;
  layout.mainHeader.totalFrames = 15;
  layout.mainHeader.width = 176;
  layout.mainHeader.height = 144;
  // Differs from the 15 frames of the main header, so a reader that mixed up the two counts would
  // fail.
  layout.openDmlTotalFrames = 30;
  // A later metadata chunk replaces an earlier one; they are not joined.
  layout.metadata = {avitest::bytesOf("first"), avitest::bytesOf("second!")};
  ReaderPtr reader = openBytes(avitest::buildAvi(layout));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->mainHeader.microSecondsPerFrame, 66666u);
  EXPECT_EQ(reader->mainHeader.totalFrames, 15u);
  EXPECT_EQ(reader->mainHeader.streams, 1u);
  EXPECT_EQ(reader->mainHeader.width, 176u);
  EXPECT_EQ(reader->mainHeader.height, 144u);
  EXPECT_EQ(reader->mainHeader.flags, 0x110u);
  EXPECT_EQ(reader->odmlTotalFrames, 30u);
  EXPECT_EQ(reader->metadata.found, 1);
  EXPECT_EQ(nameOf(reader->metadata.data, reader->metadata.size), "second!");
}

// The chunks that must be stepped over lie at every level: inside the header list, between it and
// the movie list, and as a list of another type.
TEST(AviReader, ALongerMainHeaderAndOtherListsAreSteppedOver) {
  AviLayout layout = layoutWith({avitest::audioStream()});
  RiffBuilder b;
  b.riff("AVI ").list("hdrl");
  Bytes avih = avitest::avihBytes({});
  // The usual main header has 56 bytes. With 64, a reader that moved on by the size of its own
  // structure and not by the chunk size would take the 0xEE bytes for the next chunk.
  avih.resize(64, 0xEE);
  b.chunk("avih", avih).chunk("JUNK", "abc");
  b.list("strl").chunk("strh", avitest::strhBytes(layout.streams[0].header)).chunk("strf", layout.streams[0].format);
  b.end().end();
  b.list("PMNU").chunk("MENU", Bytes(20, 1)).end().chunk("JUNK", Bytes(100, 0));
  b.list("movi").chunk("00wb", "abcd").end().end();
  ReaderPtr reader = openBytes(b.bytes());
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->streamCount, 1);
  EXPECT_EQ(trackType(reader.get(), 0), kChunkKindAudio);
  // No idx1 was written, and a position of 0 stands for that.
  EXPECT_EQ(reader->idx1Position, 0);
}

// An empty movie list is accepted only when idx1 follows it. Without one, a chunk of length 0 is
// not enough to open the file, but a single byte of data is.
TEST(AviReader, AMovieListWithoutChunksOpensOnlyInAFinishedFile) {
  struct Case {
    const char* what;
    std::vector<avitest::MovieChunk> chunks;
    bool withIdx1;
    bool opens;
  } cases[] = {
      {"empty movi, no idx1", {}, false, false},
      {"empty movi with idx1", {}, true, true},
      {"one empty chunk, no idx1", {{"00dc", {}, 0}}, false, false},
      {"one one-byte chunk, no idx1", {{"00dc", {1}, 0}}, false, true},
  };
  for (const Case& c : cases) {
    AviLayout layout = layoutWith({avitest::videoStream()});
    layout.chunks = c.chunks;
    layout.withIdx1 = c.withIdx1;
    ReaderPtr reader = openBytes(avitest::buildAvi(layout));
    EXPECT_EQ(reader != nullptr, c.opens) << c.what;
  }
  // An index does not make up for a missing movie list: this file has headers and an empty idx1,
  // and is still refused.
  RiffBuilder noMovie;
  noMovie.riff("AVI ");
  avitest::appendHeaderList(noMovie, layoutWith({avitest::videoStream()}));
  noMovie.chunk("idx1", Bytes{}).end();
  EXPECT_FALSE(openBytes(noMovie.bytes()));
}

// Two kinds of wrong request are kept apart. A number outside the table returns 1 and leaves the
// outputs alone; a valid number of another kind returns 0 and zeroes the record. A caller must
// therefore check the track type, not just the return value.
TEST(AviReader, GettersRefuseStreamNumbersOutOfRangeAndZeroRecordsOfOtherKinds) {
  ReaderPtr reader = openBytes(avitest::buildAvi(layoutWith({avitest::videoStream(), avitest::audioStream()})));
  ASSERT_TRUE(reader);
  int32_t type = 77;
  AviVideoFormat video;
  AviAudioFormat audio;
  // A pattern that is neither zero nor a likely value shows whether a getter left the record alone
  // or cleared it: an untouched 32-bit field reads 0x5A5A5A5A.
  std::memset(&video, 0x5A, sizeof video);
  std::memset(&audio, 0x5A, sizeof audio);
  uint32_t length = 77;
  // 2 is the first number past the two streams, -1 the nearest below, and 1000 lies far outside.
  for (int32_t n : {2, -1, 1000}) {
    EXPECT_EQ(aviin_get_track_type(reader.get(), n, &type), 1);
    EXPECT_EQ(aviin_get_video_format(reader.get(), n, &video, &length), 1);
    EXPECT_EQ(aviin_get_audio_format(reader.get(), n, &audio), 1);
    EXPECT_EQ(aviin_get_bitmap_subtitle_format(reader.get(), n, &video, &length), 1);
  }
  EXPECT_EQ(type, 77);
  EXPECT_EQ(length, 77u);
  EXPECT_EQ(video.width, 0x5A5A5A5Au);

  ASSERT_EQ(aviin_get_video_format(reader.get(), 1, &video, &length), 0);  // an audio stream
  EXPECT_EQ(video.width, 0u);
  EXPECT_EQ(video.name, nullptr);
  ASSERT_EQ(aviin_get_audio_format(reader.get(), 0, &audio), 0);  // a video stream
  EXPECT_EQ(audio.formatTag, 0);
  ASSERT_EQ(aviin_get_audio_format(reader.get(), 1, &audio), 0);
  EXPECT_EQ(audio.formatTag, 0x55);

  int32_t count = 0, withData = 0;
  EXPECT_EQ(aviin_get_summary(nullptr, &count, &withData), 1);
  EXPECT_EQ(aviin_get_track_type(nullptr, 0, &type), 1);
  // Closing a null reader is allowed and must not crash.
  aviin_close(nullptr);
}

TEST(AviReader, FilesThatCannotBeOpenedGiveNull) {
  ScratchFolder scratch;
  // A failed open prints a line, which is part of what is checked. The capture has to start before
  // the call and ends with GetCapturedStdout.
  testing::internal::CaptureStdout();
  EXPECT_EQ(aviin_open(scratch.file("missing.avi"), 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open file: " + scratch.file("missing.avi") + "\n");
  EXPECT_FALSE(openBytes(Bytes{}));
}

// The getters that stand in for the reader's fields: what they give for a stream number, and that a number
// outside the table (or a null reader) changes nothing.
TEST(AviReader, GettersGiveTheHeadersAndRefuseWhatIsNotThere) {
  // Four streams: video 0, audio 1 and bitmap subtitles 2 and 3. The counts per kind and the first
  // number out of range, 4, follow from this.
  AviLayout layout = layoutWith({avitest::videoStream("PEMU", "PM50", 176, 144, 7), avitest::audioStream(),
                                 avitest::bitmapSubtitleStream(), avitest::bitmapSubtitleStream()});
  ReaderPtr reader = openBytes(avitest::buildAvi(layout));
  ASSERT_TRUE(reader);

  AviMainHeader main{};
  ASSERT_EQ(aviin_get_main_header(reader.get(), &main), 0);
  EXPECT_EQ(main.streams, 4u);
  AviStreamHeader header{};
  ASSERT_EQ(aviin_get_stream_header(reader.get(), 0, &header), 0);
  EXPECT_EQ(header.type, fourccFromChars("vids"));
  EXPECT_EQ(header.length, 7u);
  // A kind without streams is a valid question with the answer 0. An index kind is never the kind
  // of a stream, so it is refused and the count keeps its -1.
  struct KindCount {
    int32_t kind;
    int result;
    int32_t count;
  } kinds[] = {{kChunkKindVideo, 0, 1},        {kChunkKindAudio, 0, 1},   {kChunkKindBitmapSubtitle, 0, 2},
               {kChunkKindTextSubtitle, 0, 0}, {kChunkKindChapter, 0, 0}, {kChunkKindStandardIndex, 1, -1}};
  for (const KindCount& k : kinds) {
    int32_t count = -1;
    EXPECT_EQ(aviin_get_kind_count(reader.get(), k.kind, &count), k.result) << k.kind;
    EXPECT_EQ(count, k.count) << k.kind;
  }
  // Both start at values that must be overwritten: a stream without a super index is a success
  // that gives 0 and 0, not a refusal.
  int64_t position = -1;
  uint32_t size = 7;
  EXPECT_EQ(aviin_get_super_index_location(reader.get(), 1, &position, &size), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(aviin_has_idx1(reader.get()), 1);

  for (int32_t n : {-1, 4}) {
    AviStreamHeader untouched{};
    untouched.rate = 99;
    EXPECT_EQ(aviin_get_stream_header(reader.get(), n, &untouched), 1);
    EXPECT_EQ(untouched.rate, 99u);
    position = -5;
    EXPECT_EQ(aviin_get_super_index_location(reader.get(), n, &position, &size), 1);
    EXPECT_EQ(position, -5);
  }
  uint32_t frames = 3;
  AviMetadataBlock metadata{};
  EXPECT_EQ(aviin_get_main_header(nullptr, &main), 1);
  EXPECT_EQ(aviin_get_odml_total_frames(nullptr, &frames), 1);
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(aviin_get_metadata(nullptr, &metadata), 1);
  // With no error code to return, a null reader gives the same 0 as a file without an index.
  EXPECT_EQ(aviin_has_idx1(nullptr), 0);
  int32_t count = 0;
  EXPECT_EQ(aviin_get_kind_count(nullptr, kChunkKindVideo, &count), 1);
}

namespace {

// The position of the first occurrence of the four characters in the bytes at or after `from`.
size_t positionOf(const Bytes& bytes, const char* fourcc, size_t from = 0) {
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find(fourcc, from);
  EXPECT_NE(at, std::string::npos) << fourcc;
  return at;
}

// Works on its own copy, so the caller's file can be cut again elsewhere.
Bytes cutAt(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// A file whose one stream list is written by hand.
Bytes withStreamList(const std::function<void(RiffBuilder&)>& streamList) {
  RiffBuilder b;
  b.riff("AVI ").list("hdrl").chunk("avih", avitest::avihBytes({}));
  b.list("strl");
  streamList(b);
  b.end().end().list("movi").chunk("00dc", Bytes(6, 1)).end().end();
  return b.bytes();
}

}  // namespace

// A refused file says which check refused it, for the caller to pass on; a file that opens leaves no reason.
TEST(AviReader, ARefusalNamesTheCheckThatFailed) {
  // Serves two ends: the cut files below are made from it, and it is opened after each refusal to
  // show that the reason is cleared.
  const Bytes good = avitest::buildAvi(layoutWith({avitest::videoStream(), avitest::audioStream()}));
  StreamLayout longFormat = avitest::videoStream();
  longFormat.format.push_back(0);  // a converter's strf one byte longer than its header says
  AviLayout wave = layoutWith({avitest::videoStream()});
  wave.form = "WAVE";
  AviLayout emptyMovie = layoutWith({avitest::videoStream()});
  emptyMovie.chunks.clear();
  emptyMovie.withIdx1 = false;
  RiffBuilder noMovie;
  noMovie.riff("AVI ");
  avitest::appendHeaderList(noMovie, layoutWith({avitest::videoStream()}));
  noMovie.end();
  RiffBuilder noMainHeader;
  noMainHeader.riff("AVI ").list("hdrl").list("strl").chunk("strh", avitest::strhBytes({})).end().end();
  noMainHeader.list("movi").chunk("00dc", Bytes(6, 1)).end().end();
  // Only 40 of the 56 bytes of a stream header are left, with the chunk size telling the truth, so
  // it is the length check that fails.
  const Bytes shortHeader = withStreamList([](RiffBuilder& b) {
    Bytes strh = avitest::strhBytes({});
    strh.resize(40);
    b.chunk("strh", strh).chunk("strf", avitest::bitmapInfoBytes({}));
  });
  const Bytes nameTooLong = withStreamList([](RiffBuilder& b) {
    b.chunk("strh", avitest::strhBytes({})).chunk("strf", avitest::bitmapInfoBytes({}));
    // States 30 bytes but holds 4. The movie list behind it takes 12 + 8 + 6 = 26 bytes, so the
    // name would end exactly at the end of the file: it leaves its list without leaving the file,
    // and the reason must name the list.
    b.chunkWithSize("strn", 30, avitest::bytesOf("film"));
  });
  // Inside the header of the second stream list.
  const size_t secondList = positionOf(good, "strl", positionOf(good, "strl") + 4) - 8;
  // Where "strf" stands. Its chunk ends 8 + 40 = 48 bytes on; a cut at 20 keeps the chunk header
  // and 12 bytes of the format.
  const size_t videoFormat = positionOf(good, "strf");

  // The reasons are compared word for word. A stream is named by its number in the file: the
  // overlong format is in the second stream, hence "stream 1". Printable first bytes are quoted
  // and others given in hexadecimal. The 20 streams are of no counted kind, so the limit on the
  // whole table is the one that is named.
  const struct {
    const char* what;
    Bytes bytes;
    std::string reason;
  } cases[] = {
      {"empty", Bytes{}, "it is empty"},
      {"five bytes", avitest::bytesOf("RIFF!"), "it holds 5 bytes, too few for a RIFF header"},
      {"text", avitest::bytesOf("This is no video at all."), "it begins with \"This\", not \"RIFF\""},
      {"binary", Bytes{0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0},
       "it begins with the bytes 7F 45 4C 46, not \"RIFF\""},
      {"another form", avitest::buildAvi(wave), "its RIFF form is \"WAVE\", not \"AVI \""},
      {"format size", avitest::buildAvi(layoutWith({avitest::audioStream(), longFormat})),
       "stream 1: its format header says 40 bytes, its chunk holds 41"},
      {"20 streams", avitest::buildAvi(layoutWith(repeated(avitest::textStream("Captions"), 20))),
       "it has more than 19 stream lists"},
      {"13 audio", avitest::buildAvi(layoutWith(repeated(avitest::audioStream(), 13))),
       "it has more than 12 audio streams"},
      {"13 bitmap subtitles", avitest::buildAvi(layoutWith(repeated(avitest::bitmapSubtitleStream(), 13))),
       "it has more than 12 bitmap-subtitle streams"},
      {"short stream header", shortHeader, "stream 0: its stream header (\"strh\") holds 40 bytes, fewer than 56"},
      {"no main header", noMainHeader.bytes(),
       "its header list (\"hdrl\") does not begin with a main header (\"avih\")"},
      {"name past its list", nameTooLong, "stream 0: its name (\"strn\") reaches past its list"},
      {"no movie data", noMovie.bytes(), "it has no movie data list (\"movi\")"},
      {"empty movie data", avitest::buildAvi(emptyMovie),
       "its movie data list (\"movi\") holds no chunk and no index follows it"},
      {"cut in a format", cutAt(good, videoFormat + 20),
       "stream 0: its format chunk (\"strf\") reaches past the end of the file (to byte " +
           std::to_string(videoFormat + 48) + " of " + std::to_string(videoFormat + 20) + ")"},
      {"cut between stream lists", cutAt(good, secondList + 4),
       "the file ends at byte " + std::to_string(secondList + 4) + ", inside its header list"},
      {"cut before the movie data", cutAt(good, positionOf(good, "movi") - 8),
       "the file ends at byte " + std::to_string(positionOf(good, "movi") - 8) +
           ", before its movie data list (\"movi\")"},
  };
  for (const auto& c : cases) {
    std::string refusal;
    EXPECT_FALSE(openBytes(c.bytes, 0, &refusal)) << c.what;
    EXPECT_EQ(refusal, c.reason) << c.what;
    // The string still holds the reason from the refusal just above, so an empty one proves that a
    // successful open clears it.
    EXPECT_TRUE(openBytes(good, 0, &refusal)) << c.what;
    EXPECT_EQ(refusal, "") << c.what;
  }
  ScratchFolder scratch;
  std::string refusal;
  // Keeps the printed message out of the test output; it is checked in another test, so the
  // captured text is dropped here.
  testing::internal::CaptureStdout();
  EXPECT_EQ(aviin_open(scratch.file("missing.avi"), 0, &refusal), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(refusal, "it cannot be opened: No such file or directory");
}
