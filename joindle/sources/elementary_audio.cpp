#include "joindle/sources/elementary_audio.h"

#include "avi/ac3.h"
#include "avi/audio_stream_format.h"
#include "avi/mpeg_audio.h"
#include "avi/mpeg_audio_vbr.h"
#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "joindle/sources/id3.h"
#include "joindle/sources/read_cache.h"
#include "platform/file.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace joindle {

namespace {

// How far past the tags the first frame may lie before the file counts as no audio.
constexpr uint64_t kFirstFrameSearch = 64 * 1024;
constexpr size_t kReadBlock = 1 << 20;
constexpr size_t kHeaderBytes = 8;  // enough for either header
// A block read for a request keeps this many bytes before it: the searches look ahead at the frame behind a
// candidate and then step back to the byte after the candidate, which must not cost another read.
constexpr uint64_t kBackMargin = 64 * 1024;
// Damaged data between frames longer than this is worth a warning; shorter runs are common resynchronisation.
constexpr uint64_t kJunkWarningBytes = 4 * 1024;

// The frames of one stream: the first frame fixes the kind, version, layer and sample rate that every later frame
// must share; bitrates may change (variable bitrate).
class FrameRecogniser {
 public:
  // The byte count of the frame at `p` (kHeaderBytes readable), or 0 when no frame of the stream starts there.
  uint32_t frameBytes(const uint8_t* p) const {
    if (ac3_) {
      Ac3Header h;
      if (parseAc3Header(p, h) != kAc3HeaderValid || h.fscod != first_.ac3.fscod) return 0;
      return static_cast<uint32_t>(h.frameLength);
    }
    MpegAudioHeader h;
    if (parseMpegAudioHeader(p, h) != kMpegAudioHeaderValid || h.versionId != first_.mpeg.versionId ||
        h.layer != first_.mpeg.layer || h.sampleRate != first_.mpeg.sampleRate) {
      return 0;
    }
    return mpegAudioFrameBytes(h);
  }

  // Locks onto the stream whose frame starts at `p`; false when none does.
  bool lockOn(const uint8_t* p) {
    Ac3Header ac3;
    if (parseAc3Header(p, ac3) == kAc3HeaderValid) {
      ac3_ = true;
      first_.ac3 = ac3;
      return true;
    }
    MpegAudioHeader mpeg;
    if (parseMpegAudioHeader(p, mpeg) == kMpegAudioHeaderValid) {
      ac3_ = false;
      first_.mpeg = mpeg;
      return true;
    }
    return false;
  }

  bool isAc3() const { return ac3_; }
  const MpegAudioHeader& mpeg() const { return first_.mpeg; }
  const Ac3Header& ac3() const { return first_.ac3; }

  uint32_t samplesPerFrame() const { return ac3_ ? kAc3SamplesPerFrame : mpegAudioSamplesPerFrame(first_.mpeg); }
  uint32_t sampleRate() const { return static_cast<uint32_t>(ac3_ ? first_.ac3.sampleRate : first_.mpeg.sampleRate); }

 private:
  bool ac3_ = false;
  struct {
    MpegAudioHeader mpeg;
    Ac3Header ac3;
  } first_;
};

// Sequential reading through one large block, for the frame walk.
class BlockReader {
 public:
  BlockReader(int fd, uint64_t end) : fd_(fd), end_(end) {}

  // A pointer to `count` bytes at `position`, or null when they lie past the end.
  const uint8_t* at(uint64_t position, size_t count) {
    if (position + count > end_) return nullptr;
    if (position < start_ || position + count > start_ + block_.size()) {
      // Every new block reaches at least a block's length past the one before, so a walk reads each byte a
      // bounded number of times, however often it steps back by a little.
      const uint64_t start = position > kBackMargin ? position - kBackMargin : 0;
      const uint64_t want = std::max<uint64_t>(kReadBlock, position - start + count);
      block_.resize(static_cast<size_t>(std::min<uint64_t>(want, end_ - start)));
      if (platform::readFullyAt(fd_, block_.data(), block_.size(), static_cast<int64_t>(start)) !=
          static_cast<int64_t>(block_.size())) {
        throw JoindleError("Read error in an audio file");
      }
      start_ = start;
    }
    return block_.data() + (position - start_);
  }

 private:
  int fd_;
  uint64_t end_;
  uint64_t start_ = 0;
  std::vector<uint8_t> block_;
};

// Where a frame of the stream starts at `position` and the next frame follows it (or the data end exactly there).
// Checking the follower keeps a stray sync pattern inside damaged data from being taken for a frame.
uint32_t confirmedFrameAt(BlockReader& reader, const FrameRecogniser& frames, uint64_t position, uint64_t end) {
  const uint8_t* p = reader.at(position, kHeaderBytes);
  if (p == nullptr) return 0;
  const uint32_t bytes = frames.frameBytes(p);
  if (bytes == 0 || position + bytes > end) return 0;
  if (position + bytes == end) return bytes;
  const uint8_t* follower = reader.at(position + bytes, kHeaderBytes);
  if (follower == nullptr) return position + bytes + 4 <= end ? bytes : 0;
  return frames.frameBytes(follower) != 0 ? bytes : 0;
}

class FrameCursor : public ChunkCursor {
 public:
  FrameCursor(int fd, uint64_t begin, uint64_t end, const FrameRecogniser& frames, const std::string& path)
      : reader_(fd, end), frames_(frames), position_(begin), end_(end), path_(path) {}

  bool next(SourceChunk& chunk) override {
    while (position_ + kHeaderBytes <= end_) {
      const uint32_t bytes = frames_.frameBytes(reader_.at(position_, kHeaderBytes));
      // After damaged data a frame must be confirmed by the one behind it.
      if (bytes != 0 && (!afterDamage_ || confirmedFrameAt(reader_, frames_, position_, end_) != 0)) {
        if (position_ + bytes > end_) return false;  // the last frame is cut off by the end of the file
        chunk = SourceChunk{};
        chunk.dataPosition = position_;
        chunk.size = bytes;
        chunk.hasHeader = false;
        chunk.suffix = {'w', 'b'};
        if (damagedBytes_ > kJunkWarningBytes) {
          std::fprintf(stderr, "Warning: %" PRIu64 " bytes that are not audio lie between frames at %" PRIu64 " : %s\n",
                       damagedBytes_, position_ - damagedBytes_, path_.c_str());
        }
        position_ += bytes;
        afterDamage_ = false;
        damagedBytes_ = 0;
        return true;
      }
      afterDamage_ = true;
      ++damagedBytes_;
      ++position_;
    }
    return false;
  }

 private:
  BlockReader reader_;
  const FrameRecogniser& frames_;
  uint64_t position_;
  uint64_t end_;
  std::string path_;
  bool afterDamage_ = false;
  uint64_t damagedBytes_ = 0;
};

StreamDescription describe(const FrameRecogniser& frames, uint32_t firstFrameBytes) {
  StreamDescription d;
  d.kind = StreamKind::Audio;
  d.header.type = fourcc("auds");
  d.header.scale = frames.samplesPerFrame();
  d.header.rate = frames.sampleRate();
  d.header.sampleSize = 0;
  d.header.quality = 0xFFFFFFFFu;

  if (frames.isAc3()) {
    d.format = avi::ac3StreamFormat(frames.ac3());
  } else if (frames.mpeg().layer == 3) {
    d.format = avi::mpegLayer3StreamFormat(frames.mpeg(), frames.samplesPerFrame());
  } else {
    d.format = avi::mpegStreamFormat(frames.mpeg(), firstFrameBytes);
  }
  return d;
}

class ElementaryAudioStream : public SourceStream {
 public:
  ElementaryAudioStream(std::string path, platform::UniqueFd fd, uint64_t begin, uint64_t end,
                        const FrameRecogniser& frames, uint32_t firstFrameBytes)
      : path_(std::move(path)),
        fd_(std::move(fd)),
        begin_(begin),
        end_(end),
        frames_(frames),
        description_(describe(frames, firstFrameBytes)) {}

  const StreamDescription& description() const override { return description_; }
  const std::string& path() const override { return path_; }
  int fd() const override { return fd_.get(); }
  uint64_t dataEnd() const override { return end_; }
  const uint8_t* read(uint64_t position, size_t count) const override { return cache_.at(position, count, path_); }
  std::unique_ptr<ChunkCursor> chunks() const override {
    return std::make_unique<FrameCursor>(fd_.get(), begin_, end_, frames_, path_);
  }
  double audioChunkSeconds(uint32_t) const override {
    return static_cast<double>(frames_.samplesPerFrame()) / frames_.sampleRate();
  }

  void updateFormat(StreamDescription& description, uint64_t chunks, uint64_t bytes,
                    uint32_t largestChunk) const override {
    if (chunks == 0 || description.format.size() < 14) return;
    const double seconds = static_cast<double>(chunks) * frames_.samplesPerFrame() / frames_.sampleRate();
    avi::setWaveAverageBytesPerSecond(description.format, static_cast<uint32_t>(bytes / seconds + 0.5));
    if (!frames_.isAc3() && frames_.mpeg().layer != 3) {
      avi::setWaveBlockAlign(description.format, static_cast<uint16_t>(largestChunk));
    }
  }

 private:
  std::string path_;
  platform::UniqueFd fd_;
  uint64_t begin_;
  uint64_t end_;
  FrameRecogniser frames_;
  StreamDescription description_;
  mutable ReadCache cache_{fd_.get()};
};

}  // namespace

std::unique_ptr<SourceStream> openElementaryAudio(const std::string& path) {
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  if (!fd.valid()) throw JoindleError("Unable to open file : " + path);
  const int64_t size = platform::sizeOfFile(fd.get());
  uint64_t begin = 0;
  uint64_t end = static_cast<uint64_t>(std::max<int64_t>(size, 0));

  for (;;) {
    uint8_t header[kId3v2HeaderBytes];
    if (begin + kId3v2HeaderBytes > end ||
        platform::readFullyAt(fd.get(), header, sizeof header, static_cast<int64_t>(begin)) != 10) {
      break;
    }
    const uint64_t tag = id3v2TagSize(header);
    if (tag == 0) break;
    begin = std::min(end, begin + tag);
  }
  if (end - begin >= kId3v1TagBytes) {
    uint8_t tail[kId3v1TagBytes];
    if (platform::readFullyAt(fd.get(), tail, sizeof tail, static_cast<int64_t>(end - kId3v1TagBytes)) == 128 &&
        isId3v1Tag(tail)) {
      end -= kId3v1TagBytes;
    }
  }

  BlockReader reader(fd.get(), end);
  const uint64_t searchEnd = std::min(end, begin + kFirstFrameSearch);
  for (uint64_t position = begin; position + kHeaderBytes <= searchEnd; ++position) {
    FrameRecogniser frames;
    if (!frames.lockOn(reader.at(position, kHeaderBytes))) continue;
    uint32_t bytes = confirmedFrameAt(reader, frames, position, end);
    if (bytes == 0) continue;
    // A variable-bitrate header frame holds no sound: the stream starts with the frame after it.
    if (!frames.isAc3() && avi::isVbrHeaderFrame(reader.at(position, bytes), bytes)) {
      if (const uint32_t next = confirmedFrameAt(reader, frames, position + bytes, end)) {
        position += bytes;
        bytes = next;
      }
    }
    return std::make_unique<ElementaryAudioStream>(path, std::move(fd), position, end, frames, bytes);
  }
  throw JoindleError("No MPEG audio or AC-3 frames in file : " + path);
}

}  // namespace joindle
