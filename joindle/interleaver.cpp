#include "joindle/interleaver.h"

#include "avi/audio_stream_format.h"
#include "avi/mpeg_audio_silence.h"

#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "joindle/quib_time.h"
#include "joindle/sources/chunk_cursors.h"
#include "joindle/sources/damaged_chunk.h"
#include "platform/file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>

namespace joindle {

namespace {

struct PendingChunk {
  SourceChunk chunk;
  size_t segment = 0;
  double startSeconds = 0;  // audio: where it plays on the joined timeline
  int64_t startFrame = 0;   // subtitles: the frame at which the packet starts
  int64_t shiftMs = 0;      // subtitles: how far its time text moves (joined groups)
  // A chunk made here (a silent audio frame) rather than copied from the source.
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

// Where each join group lies on the joined timeline: it starts with its first video frame and ends where the next
// group's first frame starts; the last group has no end.
struct GroupTimes {
  std::vector<double> startSeconds;
  std::vector<double> endSeconds;
  std::vector<int64_t> endFrame;
};

// Walks the chunks of one output stream across its join groups, with each chunk's place on the joined timeline.
// Every group but the last is fitted to its video, so that the next group's streams start with its video: audio
// that would play past the group's end is left out, a gap before it is filled with silent frames where the format
// allows (else it stays and a warning gives its length), and subtitle packets that start past the end are left
// out.
class StreamFeed {
 public:
  StreamFeed(OutputStreamPlan& plan, size_t number, const GroupTimes& groups, float checkerFramesPerSecond)
      : plan_(plan), number_(number), groups_(groups), checkerFps_(checkerFramesPerSecond) {}

  StreamKind kind() const { return plan_.description.kind; }
  const SourceStream& source(const PendingChunk& p) const { return *plan_.segments[p.segment]; }

  // The next chunk, or null at the end.
  const PendingChunk* peek(size_t depth = 0) {
    while (queue_.size() <= depth && fill()) {
    }
    return depth < queue_.size() ? &queue_[depth] : nullptr;
  }
  void pop() { queue_.pop_front(); }

 private:
  bool lastGroup() const { return segment_ + 1 >= plan_.segments.size(); }

  bool fill() {
    for (;;) {
      if (segment_ >= plan_.segments.size()) return false;
      if (!cursor_ && !closing_) {
        cursor_ = plan_.segments[segment_]->chunks();
        firstChunk_.reset();
        silence_.reset();
      }
      if (cursor_) {
        PendingChunk p;
        if (cursor_->next(p.chunk)) {
          p.segment = segment_;
          if (!firstChunk_) firstChunk_ = p.chunk;
          if (kind() == StreamKind::Audio) {
            if (!placeAudio(p)) {
              cursor_.reset();
              closing_ = true;
              continue;
            }
          } else if (kind() == StreamKind::Subtitle) {
            p.shiftMs = static_cast<int64_t>(std::llround(groups_.startSeconds[segment_] * 1000));
            p.startFrame = subtitleStartFrame(p);
            if (!lastGroup() && p.startFrame >= groups_.endFrame[segment_]) continue;
          }
          queue_.push_back(std::move(p));
          return true;
        }
        cursor_.reset();
        closing_ = true;
      }
      if (kind() == StreamKind::Audio && fillGap()) return true;
      closing_ = false;
      ++segment_;
    }
  }

  // Places an audio chunk at the end of what the stream plays so far; false when it would play past its group's
  // end (nearer the next group's start than its own).
  bool placeAudio(PendingChunk& p) {
    const double seconds = plan_.segments[segment_]->audioChunkSeconds(p.chunk.size);
    if (!lastGroup() && playedSeconds_ + seconds / 2 >= groups_.endSeconds[segment_]) return false;
    p.startSeconds = playedSeconds_;
    playedSeconds_ += seconds;
    return true;
  }

  // One silent frame towards the group's end, or false when the audio reaches it (or cannot be filled).
  bool fillGap() {
    if (lastGroup()) return false;
    const SourceStream& source = *plan_.segments[segment_];
    const double gap = groups_.endSeconds[segment_] - playedSeconds_;
    if (!silence_) silence_ = makeSilence(source);
    const double frameSeconds =
        silence_->empty() ? 0 : source.audioChunkSeconds(static_cast<uint32_t>(silence_->size()));
    if (frameSeconds > 0) {
      if (playedSeconds_ + frameSeconds / 2 >= groups_.endSeconds[segment_]) return false;
      PendingChunk p;
      p.segment = segment_;
      p.chunk.size = static_cast<uint32_t>(silence_->size());
      p.chunk.hasHeader = false;
      p.chunk.keyFrame = true;
      p.chunk.suffix = {'w', 'b'};
      p.bytes = silence_;
      p.startSeconds = playedSeconds_;
      playedSeconds_ += frameSeconds;
      queue_.push_back(std::move(p));
      return true;
    }
    // Without a silent frame the gap stays; less than a millisecond is no gap.
    if (gap >= 0.001) {
      std::fprintf(stderr, "Warning: audio stream %zu of join group %zu ends %.3f s before its video : %s\n", number_,
                   segment_ + 1, gap, source.path().c_str());
      std::fflush(stderr);
    }
    return false;
  }

  // A silent frame in the format of the group's first audio frame: MPEG audio only.
  std::shared_ptr<const std::vector<uint8_t>> makeSilence(const SourceStream& source) const {
    auto frame = std::make_shared<std::vector<uint8_t>>();
    const std::vector<uint8_t>& format = source.description().format;
    const uint16_t tag = format.size() >= 2 ? getLe16(format.data()) : 0;
    if (!firstChunk_ || (tag != avi::kWaveFormatMpeg && tag != avi::kWaveFormatMpegLayer3) || firstChunk_->size < 4) {
      return frame;
    }
    uint8_t header[4];
    if (platform::readFullyAt(source.fd(), header, 4, static_cast<int64_t>(firstChunk_->dataPosition)) != 4) {
      throw JoindleError("Unable to read file : " + source.path());
    }
    *frame = avi::silentMpegAudioFrame(header);
    return frame;
  }

  // The frame the certification checker derives from the packet's time text (single precision, as it computes);
  // a packet without a readable time keeps the place of the one before it.
  int64_t subtitleStartFrame(const PendingChunk& p) {
    uint8_t text[kQuibTimeTextBytes];
    const SourceStream& source = *plan_.segments[p.segment];
    const size_t want = std::min<size_t>(sizeof text, p.chunk.size);
    if (platform::readFullyAt(source.fd(), text, want, static_cast<int64_t>(p.chunk.dataPosition)) !=
        static_cast<int64_t>(want)) {
      throw JoindleError("Unable to read file : " + source.path());
    }
    if (p.shiftMs != 0) shiftQuibTimeText(text, want, p.shiftMs);
    if (const auto ms = quibStartMilliseconds(text, want)) {
      lastStartFrame_ = static_cast<int64_t>(static_cast<float>(*ms) * checkerFps_ * 0.001f);
    }
    return lastStartFrame_;
  }

  OutputStreamPlan& plan_;
  size_t number_;
  const GroupTimes& groups_;
  float checkerFps_;
  size_t segment_ = 0;
  std::unique_ptr<ChunkCursor> cursor_;
  // The current group's chunks are all taken; what is left is filling its end.
  bool closing_ = false;
  std::optional<SourceChunk> firstChunk_;
  std::shared_ptr<const std::vector<uint8_t>> silence_;
  double playedSeconds_ = 0;
  int64_t lastStartFrame_ = 0;
  std::deque<PendingChunk> queue_;
};

class ChunkCopier {
 public:
  ChunkCopier(AviWriter& writer, OutputFile& file, const InterleaveOptions& options)
      : writer_(writer), file_(file), options_(options) {}

  void copy(size_t stream, StreamKind kind, const SourceStream& source, const PendingChunk& pending) {
    const SourceChunk& chunk = pending.chunk;
    uint32_t size = chunk.size;
    std::array<char, 2> suffix = chunk.suffix;
    const bool large = size >= kKernelCopyBytes && pending.shiftMs == 0 && !pending.bytes;
    // A kernel copy that ends with a kept-back pad just before this chunk's header: the source's pad byte is read
    // with the header, and where it is a zero the copy goes on through it.
    const bool padBefore =
        chunk.hasHeader && !pending.bytes && file_.zeroKeptBackAt(source.fd(), chunk.dataPosition - 9);
    const uint64_t readFrom = chunk.dataPosition - 8 - (padBefore ? 1 : 0);
    const uint8_t* sourceHeader = nullptr;  // the chunk's own header as the source holds it
    bool sourceZeroBefore = false;
    uint8_t headerBytes[9];
    const uint8_t* data = nullptr;  // the chunk's data when read here; null when the kernel copies them
    if (pending.bytes) {
      data = pending.bytes->data();
    } else if (large) {
      if (chunk.hasHeader) {
        const size_t want = padBefore ? 9 : 8;
        if (platform::readFullyAt(source.fd(), headerBytes, want, static_cast<int64_t>(readFrom)) !=
            static_cast<int64_t>(want)) {
          throw JoindleError("Unable to read file : " + source.path());
        }
        sourceZeroBefore = padBefore && headerBytes[0] == 0;
        sourceHeader = headerBytes + (padBefore ? 1 : 0);
        checkHeader(kind, source, chunk, sourceHeader, size, suffix);
      }
    } else if (chunk.hasHeader) {
      // The header is read with the data; where it gives another size than the index, the data follow it.
      const size_t lead = padBefore ? 9 : 8;
      const uint8_t* bytes = source.read(readFrom, lead + size_t{size});
      checkHeader(kind, source, chunk, bytes + lead - 8, size, suffix);
      if (size != chunk.size) bytes = source.read(readFrom, lead + size_t{size});
      sourceZeroBefore = padBefore && bytes[0] == 0;
      sourceHeader = bytes + lead - 8;
      data = sourceHeader + 8;
    } else {
      data = source.read(chunk.dataPosition, size);
    }
    if (kind == StreamKind::Audio) suffix = {'w', 'b'};
    if (kind == StreamKind::Subtitle) suffix = {'s', 'b'};
    if (kind == StreamKind::Video && suffix[1] != 'b') suffix = {'d', 'c'};

    writer_.prepareChunk(stream, size);
    const uint32_t id = writer_.chunkId(stream, suffix);
    const uint64_t headerPosition = file_.position();
    uint8_t header[8];
    putLe32(header, id);
    putLe32(header + 4, size);
    // A chunk whose header stays as it is goes to the output with its header as one range of source bytes. A large
    // one is copied by the kernel; a small one, already read, joins a kernel copy that it continues rather than
    // starting a copy of its own.
    const bool unchanged = sourceHeader && pending.shiftMs == 0 && std::memcmp(sourceHeader, header, 8) == 0;
    if (unchanged && sourceZeroBefore) file_.takeSourceZero();
    if (unchanged && (large || file_.runContinuesAt(source.fd(), chunk.dataPosition - 8))) {
      file_.copyRange(source.fd(), chunk.dataPosition - 8, 8 + uint64_t{size}, source.path());
      if (size & 1) file_.padByte();
    } else if (data) {
      const uint32_t padded = size + (size & 1);
      if (uint8_t* room = file_.claim(8 + size_t{padded})) {
        std::memcpy(room, header, 8);
        std::memcpy(room + 8, data, size);
        if (size & 1) room[8 + size] = 0;
        if (pending.shiftMs != 0) shiftQuibTimeText(room + 8, size, pending.shiftMs);
      } else {
        file_.write(header, 8);
        if (pending.shiftMs != 0 && size >= kQuibTimeTextBytes) {
          uint8_t text[kQuibTimeTextBytes];
          std::memcpy(text, data, sizeof text);
          shiftQuibTimeText(text, sizeof text, pending.shiftMs);
          file_.write(text, sizeof text);
          file_.write(data + sizeof text, size - sizeof text);
        } else {
          file_.write(data, size);
        }
        if (size & 1) file_.zeros(1);
      }
    } else {
      file_.write(header, 8);
      file_.copyRange(source.fd(), chunk.dataPosition, size, source.path());
      if (size & 1) file_.padByte();
    }
    writer_.recordChunk(stream, id, headerPosition, size, chunk.keyFrame);
    copied_ += size;
    if (options_.progress) options_.progress(copied_);
  }

 private:
  // Chunks of this size and more are copied by the kernel; smaller ones are read in blocks and gathered.
  static constexpr uint32_t kKernelCopyBytes = 16 << 10;

  // The chunk's own header must name the stream the index promised. Where the index and the header disagree on
  // the size, the header is taken: the data follow it. A size that reaches past the file is damage, refused before
  // anything is read or copied by it.
  static void checkHeader(StreamKind kind, const SourceStream& source, const SourceChunk& chunk, const uint8_t* header,
                          uint32_t& size, std::array<char, 2>& suffix) {
    uint8_t expected[4];
    putLe32(expected, chunk.id);
    const int half = (expected[0] >= '0' && expected[0] <= '9') ? 0 : 2;
    const int number = (expected[half] - '0') * 10 + (expected[half + 1] - '0');
    if (!chunkIdMatches(header, number, kind, suffix)) {
      throw JoindleError("The index does not match the chunks of file : " + source.path());
    }
    size = getLe32(header + 4);
    requireChunkInsideFile(source.path(), source.dataEnd(), getLe32(header), chunk.dataPosition, size, "its header");
  }

  AviWriter& writer_;
  OutputFile& file_;
  const InterleaveOptions& options_;
  uint64_t copied_ = 0;
};

}  // namespace

void interleave(MuxPlan& plan, AviWriter& writer, OutputFile& file, const InterleaveOptions& options) {
  const AviStreamHeader& video = plan.streams[0].description.header;
  const double secondsPerFrame = static_cast<double>(video.scale) / video.rate;
  const float checkerFps = static_cast<float>(video.rate) / static_cast<float>(video.scale);

  GroupTimes groups;
  uint64_t framesBefore = 0;
  for (uint32_t frames : plan.groupVideoFrames) {
    groups.startSeconds.push_back(framesBefore * secondsPerFrame);
    framesBefore += frames;
    groups.endSeconds.push_back(framesBefore * secondsPerFrame);
    groups.endFrame.push_back(static_cast<int64_t>(framesBefore));
  }
  const uint64_t totalFrames = framesBefore;
  if (totalFrames == 0) throw JoindleError("The video stream has no frames : " + plan.streams[0].segments[0]->path());

  std::vector<StreamFeed> feeds;
  feeds.reserve(plan.streams.size());
  for (size_t s = 0; s < plan.streams.size(); ++s) feeds.emplace_back(plan.streams[s], s, groups, checkerFps);
  ChunkCopier copier(writer, file, options);
  const auto copyNext = [&](size_t stream) {
    const PendingChunk pending = *feeds[stream].peek();
    feeds[stream].pop();
    copier.copy(stream, feeds[stream].kind(), feeds[stream].source(pending), pending);
  };

  // The frame before which a packet goes: three frames ahead of its start, and ahead of the next packet's place
  // too, so that two packets of one stream never share the gap between two video chunks.
  const auto subtitleDueFrame = [&](StreamFeed& feed) -> int64_t {
    if (options.menuVideo) return 0;
    int64_t due = feed.peek()->startFrame - kSubtitleLeadFrames;
    if (const PendingChunk* next = feed.peek(1)) due = std::min(due, next->startFrame - kSubtitleLeadFrames - 1);
    return std::max<int64_t>(due, 0);
  };

  for (uint64_t frame = 0; frame < totalFrames; ++frame) {
    const double frameEnd = (frame + 1) * secondsPerFrame;
    for (size_t s = 1; s < feeds.size(); ++s) {
      StreamFeed& feed = feeds[s];
      if (feed.kind() == StreamKind::Audio) {
        while (const PendingChunk* p = feed.peek()) {
          if (p->startSeconds >= frameEnd) break;
          copyNext(s);
        }
      } else {
        while (feed.peek() && subtitleDueFrame(feed) <= static_cast<int64_t>(frame)) copyNext(s);
      }
    }
    if (!feeds[0].peek()) throw JoindleError("The video stream ended before its counted frames");
    copyNext(0);
  }
  if (feeds[0].peek()) throw JoindleError("The video stream changed while it was read");

  // What outlasts the video, in time order.
  for (;;) {
    size_t best = 0;
    double bestTime = std::numeric_limits<double>::infinity();
    for (size_t s = 1; s < feeds.size(); ++s) {
      const PendingChunk* p = feeds[s].peek();
      if (!p) continue;
      const double time = feeds[s].kind() == StreamKind::Audio ? p->startSeconds : p->startFrame * secondsPerFrame;
      if (time < bestTime) {
        bestTime = time;
        best = s;
      }
    }
    if (best == 0) break;
    copyNext(best);
  }
}

}  // namespace joindle
