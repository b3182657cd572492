#pragma once
// The payloads of AVI header chunks, and whole AVI files from a short description, for tests. Written from the
// AVI file format directly, not with the library's writer, so the two can check each other.

#include "tests/common/riff_builder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace avitest {

struct MainHeaderFields {
  uint32_t microSecondsPerFrame = 40000;
  uint32_t maxBytesPerSecond = 0;
  uint32_t paddingGranularity = 0;
  uint32_t flags = 0x110;
  uint32_t totalFrames = 0;
  uint32_t initialFrames = 0;
  uint32_t streams = 0;
  uint32_t suggestedBufferSize = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};
Bytes avihBytes(const MainHeaderFields& fields);  // 56 bytes

struct StreamHeaderFields {
  std::string type = "vids";
  std::string handler = "PEMU";
  uint32_t flags = 0;
  uint16_t priority = 0;
  uint16_t language = 0;
  uint32_t initialFrames = 0;
  uint32_t scale = 1;
  uint32_t rate = 25;
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t suggestedBufferSize = 0;
  uint32_t quality = 0;
  uint32_t sampleSize = 0;
  uint16_t left = 0, top = 0, right = 0, bottom = 0;
};
Bytes strhBytes(const StreamHeaderFields& fields);  // 56 bytes

struct BitmapInfoFields {
  uint32_t headerSize = 40;
  uint32_t width = 176;
  uint32_t height = 144;
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  std::string compression = "PM50";
  uint32_t imageSize = 0;
  uint32_t xPelsPerMeter = 0, yPelsPerMeter = 0, coloursUsed = 0, coloursImportant = 0;
};
Bytes bitmapInfoBytes(const BitmapInfoFields& fields);  // 40 bytes

struct WaveFormatFields {
  uint16_t formatTag = 0x55;
  uint16_t channels = 2;
  uint32_t samplesPerSecond = 44100;
  uint32_t averageBytesPerSecond = 16000;
  uint16_t blockAlign = 1152;
  uint16_t bitsPerSample = 0;
  bool withExtraSize = true;          // false: the 16-byte form without the extra-size field
  std::optional<uint16_t> extraSize;  // the field's value; extra.size() when not given
  Bytes extra;
};
Bytes waveFormatBytes(const WaveFormatFields& fields);

// The four 16-bit values of a text-stream format.
Bytes textFormatBytes(uint16_t v0, uint16_t v1, uint16_t v2, uint16_t v3);
// "strd" data: a 32-bit header word, the data size and the data.
Bytes streamDataBytes(uint32_t headerWord, const Bytes& data);

struct Idx1Entry {
  std::string id;
  uint32_t flags = 0;
  uint32_t offset = 0;  // from the "movi" FourCC to the chunk's header
  uint32_t size = 0;
};
Bytes idx1Bytes(const std::vector<Idx1Entry>& entries);

// One stream list: strh, strf, then the optional strd and strn, then any further chunks.
struct StreamLayout {
  StreamHeaderFields header;
  Bytes format;
  std::optional<Bytes> streamData;
  std::optional<Bytes> name;
  std::vector<std::pair<std::string, Bytes>> moreChunks;
};
StreamLayout videoStream(const std::string& handler = "PEMU", const std::string& compression = "PM50",
                         uint32_t width = 176, uint32_t height = 144, uint32_t length = 0);
StreamLayout audioStream(const WaveFormatFields& wave = {}, uint32_t length = 0);
StreamLayout bitmapSubtitleStream(uint32_t width = 720, uint32_t height = 576, const std::string& compression = "PMSB");
StreamLayout textStream(const std::string& name, uint16_t v0 = 0, uint16_t v1 = 0, uint16_t v2 = 0, uint16_t v3 = 0);

struct MovieChunk {
  std::string id;
  Bytes data;
  uint32_t indexFlags = 0;
};

struct AviLayout {
  std::string riffId = "RIFF";
  std::string form = "AVI ";
  MainHeaderFields mainHeader;  // streams is set to the number of streams when left 0
  std::vector<StreamLayout> streams;
  std::optional<uint32_t> openDmlTotalFrames;  // a LIST "odml" with a dmlh chunk
  std::vector<Bytes> metadata;                 // MTDA chunks of one LIST "PMDT" before movi
  std::vector<MovieChunk> chunks;
  bool withIdx1 = true;  // one entry per chunk, in order
};

// RIFF form [hdrl [avih] [strl...] [odml]] [PMDT [MTDA...]] [movi [chunks]] [idx1].
Bytes buildAvi(const AviLayout& layout);
// Appends the hdrl list of the layout to a builder (for files assembled by hand).
void appendHeaderList(RiffBuilder& builder, const AviLayout& layout);

}  // namespace avitest
