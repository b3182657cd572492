#pragma once
// The working record of one certification run and the summary it leaves for the result record.

#include "avi/ac3.h"
#include "avi/avi_reader.h"
#include "avi/mpeg_audio.h"
#include "checker/fourcc_class.h"
#include "checker/report.h"
#include "checker/video_decoder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vettle {

inline constexpr int kMaxAudioSlots = kAviMaxRecordsPerKind;  // audio streams followed (12)
inline constexpr int kMaxSubtitleSlots = kAviMaxRecordsPerKind;
inline constexpr uint32_t kAudioBufferSize = 204800;   // frame buffer of one MPEG audio stream
inline constexpr uint32_t kChunkBufferSize = 2000000;  // the largest chunk a pass reads
inline constexpr int32_t kBeginningFrameLimit = 200;   // video frames, or audio frames of the first audio stream
inline constexpr int kWindowSize = 1800;               // video chunks in the bitrate window
inline constexpr uint32_t kTicksPerSecond = 60000;     // the frame clock
inline constexpr int kNameBytes = 32;                  // stream names as the result record keeps them

// A stream name cut to 32 bytes, and the strn size cut likewise.
struct StreamName {
  char bytes[kNameBytes] = {};
  int32_t length = 0;
};

// One audio stream: its format, the name, the chunk id under which the all-chunks pass found it, and the
// counters of the audio checks.
struct AudioSlot {
  int32_t stream = -1;
  AviAudioFormat format = {};  // the name pointer is cleared: the name is kept below
  StreamName name;
  char chunkId[5] = {};

  std::vector<uint8_t> buffer;  // kAudioBufferSize bytes: MPEG audio carried over between chunks
  uint32_t carried = 0;
  int32_t spillOffset = 0;  // AC-3: how far the last frame reached into the next chunk
  MpegAudioHeader mpeg;
  Ac3Header ac3;
  int32_t frames = 0;
  int64_t bitrateSum = 0;  // kbit/s of every frame counted
  int32_t previousBitrate = 0;
  bool variableBitrate = false;
  int32_t lastBitrate = 0;  // kbit/s of the last frame of the last chunk

  int32_t chunks = 0;  // of the pass
  uint64_t bytes = 0;
  double time = 0;           // seconds of audio in the pass
  float timeSinceVideo = 0;  // seconds of audio since the last video chunk
  bool seen = false;
  float largestLead = 0;
  bool late = false;
};

// One bitmap-subtitle stream and its timing findings.
struct SubtitleSlot {
  int32_t stream = -1;
  StreamName name;
  char chunkId[5] = {};
  uint32_t oversizeChunk = 0;  // the size of the last chunk above the limit
  bool framesBeforeStart = false;
  bool tooFewFramesBefore = false;
  bool staticVideo = false;
};

// The findings of the beginning pass's video chunk check.
struct VideoFindings {
  bool bVopSeen = false;
  bool packedPending = false;
  int32_t previousPattern = -1;
  bool previousWasB = false;
  bool multipleB = false;
  int32_t packingError = 0;  // 1 unpacked B-VOP, 2 packed chunk not followed by a not-coded VOP, 3 two packed
  bool unknownChunk = false;
};

// The video buffering verifier and the clock that paces it.
struct VbvModel {
  bool active = false;            // set up for this run
  uint32_t rate = 0;              // bit/s
  uint32_t bufferSize = 0;        // bits
  uint32_t initialOccupancy = 0;  // bits
  int64_t occupancy = 0;
  double occupancyExact = 0;
  double minimum = 0;
  uint32_t quotient = 0;   // bits arriving per tick
  uint32_t remainder = 0;  // and the sixty-thousandths of a bit beyond
  uint64_t accumulator = 0;
  uint32_t ticksPerSecond = kTicksPerSecond;
  bool headersSeen = false;
  double bitsRemoved = 0;
  bool failed = false;
};

struct FrameClock {
  uint64_t now = 0;  // ticks of 1/60000 s
  uint64_t previous = 0;
  uint64_t remainder = 0;
  uint32_t scale = 0;  // of the video stream
  uint32_t rate = 0;
};

// The sizes of the newest video chunks and the largest one-second sum seen.
struct BitrateWindow {
  std::array<uint32_t, kWindowSize> sizes = {};
  int head = 0;      // where the newest size sits
  int span = 0;      // entries summed: the first whole frames per second, at most kWindowSize
  uint64_t sum = 0;  // of the newest `span` sizes
  float peak = 0;    // bit/s
  int32_t peakFrame = 0;
  double peakTime = 0;
};

struct CheckState {
  Report report;
  std::string requestedProfile = "HT";
  bool vbvForced = false;  // --vbv
  bool fast = false;       // --fast

  AviReader* reader = nullptr;
  std::unique_ptr<VideoDecoder> decoder;

  // Streams, as the reader found them.
  int32_t streamCount = 0;
  std::array<int32_t, kAviMaxStreams> streamKind = {};
  std::array<int32_t, kAviMaxStreams> streamKindIndex = {};
  int32_t videoStream = -1;   // the first video stream
  AviVideoFormat video = {};  // its format; the name and stream-data pointers are cleared
  uint32_t videoLength = 0;   // its strh length
  uint32_t firstStreamLength = 0;
  FourCcClass fourccClass = {6, false};
  bool streamData = false;  // a video stream carries strd data: the video is left out of VBV and frame counts
  int32_t videoStreams = 0;
  int32_t audioStreams = 0;
  int32_t textSubtitleStreams = 0;
  int32_t bitmapSubtitleStreams = 0;
  int32_t chapterStreams = 0;
  uint32_t totalFrames = 0;  // avih
  bool hasIdx1 = false;

  std::vector<AudioSlot> audio;
  std::array<int32_t, kAviMaxStreams> audioSlotOfStream = {};  // -1: not an audio stream
  std::vector<SubtitleSlot> subtitles;
  int32_t previousSubtitleSlot = -1;
  int32_t videoFramesAtPreviousSubtitle = 0;

  float framesPerSecond = 0;
  float secondsPerFrame = 0;

  // Counters of the current pass.
  int32_t videoFrames = 0;
  uint64_t videoBytes = 0;
  double videoTime = 0;
  int32_t chunkCounter = 0;
  char lastVideoChunkId[5] = {};
  bool chapterAfterVideo = false;

  HeaderFields headers;
  VideoFindings findings;
  int32_t keyFrames = 0;
  int32_t vols = 0;
  bool keyFrameWithoutVol = false;
  bool indexSizeMismatch = false;
  int32_t oddChunks = 0;  // bit 0: uncompressed ("db") video chunks, bit 1: unknown chunks

  BitrateWindow window;
  VbvModel vbv;
  FrameClock clock;
};

// An audio or bitmap-subtitle stream as the result record reports it.
struct AudioTrackSummary {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  char chunkId[5] = {};
  StreamName name;
};
struct SubtitleTrackSummary {
  char chunkId[5] = {};
  StreamName name;
};

// What the run leaves for the result record.
struct CheckSummary {
  bool opened = false;
  uint32_t averageBitrate = 0;  // kbit/s
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t profile = -1;  // 0..3, -1 none or a failed check
  uint32_t rate = 0;
  uint32_t scale = 0;
  char eightCC[9] = {};
  char lastVideoChunkId[5] = {};
  float peakBitrate = 0;
  uint32_t durationFrames = 0;  // strh length of the video stream (of the first stream when there is no video)
  std::vector<AudioTrackSummary> audio;
  std::vector<SubtitleTrackSummary> subtitles;
  int32_t chapterStreams = 0;
};

}  // namespace vettle
