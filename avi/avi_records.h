#pragma once
// The header records of AVI files as the reader hands them out and the writer takes them. They live in memory
// only: files are read and written field by field.

#include <cstdint>

// At most this many stream lists per file, and this many streams of one kind (video, audio, text subtitle,
// bitmap subtitle, chapter).
inline constexpr int kAviMaxStreams = 19;
inline constexpr int kAviMaxRecordsPerKind = 12;

// The "avih" chunk: fourteen 32-bit values.
struct AviMainHeader {
  uint32_t microSecondsPerFrame;
  uint32_t maxBytesPerSecond;
  uint32_t paddingGranularity;
  uint32_t flags;
  uint32_t totalFrames;
  uint32_t initialFrames;
  uint32_t streams;
  uint32_t suggestedBufferSize;
  uint32_t width;
  uint32_t height;
  uint32_t reserved[4];
};

// The "strh" chunk (56 bytes).
struct AviStreamHeader {
  uint32_t type;     // FourCC: "vids", "auds", "txts"...
  uint32_t handler;  // FourCC
  uint32_t flags;
  uint16_t priority;
  uint16_t language;
  uint32_t initialFrames;
  uint32_t scale;
  uint32_t rate;
  uint32_t start;
  uint32_t length;
  uint32_t suggestedBufferSize;
  uint32_t quality;
  uint32_t sampleSize;
  uint16_t frameLeft;
  uint16_t frameTop;
  uint16_t frameRight;
  uint16_t frameBottom;
};

// A video or bitmap-subtitle stream as the reader describes it; the writer takes a stream description of the
// same shape (AviStreamDescription). The pointers belong to whoever made the record (the reader, or the caller
// of the writer).
struct AviVideoFormat {
  uint32_t rate;    // from "strh"
  uint32_t scale;   // from "strh"
  uint32_t width;   // from "strf"
  uint32_t height;  // from "strf"
  // The handler FourCC (from "strh") followed by the compression FourCC (from "strf"), and a terminating zero.
  char eightCC[9];
  uint32_t hasStreamData;      // 1 when the stream list holds a "strd" chunk
  uint32_t streamDataHeader;   // the first 32-bit value of the "strd" data
  uint32_t quality;            // from "strh"
  uint32_t streamDataSize;     // the number of "strd" data bytes
  int64_t streamDataPosition;  // file position of the "strd" data bytes
  const uint8_t* streamData;   // the "strd" data bytes, or null
  uint32_t nameLength;         // "strn" size in bytes (0 without one)
  const uint8_t* name;         // the "strn" bytes, not terminated, or null
  char chunkId[5];             // zero: left for a chunk id that the caller fills in
};

// The writer's description of a bitmap-subtitle stream: rate, scale, width, height, eightCC (handler and
// compression, e.g. "pemuPMSB"), quality, and the name (nameLength, low 16 bits used, and name) are read.
using AviStreamDescription = AviVideoFormat;

// An audio stream as the reader describes it.
struct AviAudioFormat {
  // From "strh".
  uint32_t initialFrames;
  uint32_t scale;
  uint32_t rate;
  uint32_t start;
  uint32_t sampleSize;
  // The wave format of "strf".
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSecond;
  uint32_t averageBytesPerSecond;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;  // as the format says; extra holds those bytes only when it is 1 to 22
  uint8_t extra[22];
  uint32_t nameLength;  // "strn" size in bytes (0 without one)
  const uint8_t* name;  // the "strn" bytes, not terminated, or null
  char chunkId[5];      // zero: left for a chunk id that the caller fills in
};

// A text-subtitle or chapter stream: the position its "strf" values give (the first and second 16-bit values as
// the low half of the low word, then the fourth and third as the high word), and a size and data that the
// reader leaves 0.
struct AviTextStreamRecord {
  uint64_t position;
  uint32_t size;
  const uint8_t* data;
};

// The metadata chunk ("MTDA" in a "PMDT" list) of a media file.
struct AviMetadataBlock {
  int32_t found;        // 1 once an MTDA chunk was read
  int32_t reserved;     // 0
  uint32_t size;        // bytes of data
  const uint8_t* data;  // the reader's copy, or null
};
