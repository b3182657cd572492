#include "joindle/interleaver.h"

#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "joindle/quib_time.h"
#include "joindle/sources/chunk_cursors.h"
#include "platform/file.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

namespace joindle {

namespace {

struct PendingChunk {
  SourceChunk chunk;
  size_t segment = 0;
  double startSeconds = 0;  // audio
  int64_t startFrame = 0;   // subtitles: the frame at which the packet starts
  int64_t shiftMs = 0;      // subtitles: how far its time text moves (joined groups)
};

// Walks the chunks of one output stream across its join groups, with each chunk's place on the joined timeline.
class StreamFeed {
public:
  StreamFeed(OutputStreamPlan& plan, const std::vector<double>& groupStartSeconds, float checkerFramesPerSecond)
      : plan_(plan), groupStart_(groupStartSeconds), checkerFps_(checkerFramesPerSecond) {}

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
  bool fill() {
    for (;;) {
      if (!cursor_) {
        if (segment_ >= plan_.segments.size()) return false;
        cursor_ = plan_.segments[segment_]->chunks();
        localSeconds_ = 0;
      }
      PendingChunk p;
      if (!cursor_->next(p.chunk)) {
        cursor_.reset();
        ++segment_;
        continue;
      }
      p.segment = segment_;
      const double offset = groupStart_[segment_];
      if (kind() == StreamKind::Audio) {
        p.startSeconds = offset + localSeconds_;
        localSeconds_ += plan_.segments[segment_]->audioChunkSeconds(p.chunk.size);
      } else if (kind() == StreamKind::Subtitle) {
        p.shiftMs = static_cast<int64_t>(std::llround(offset * 1000));
        p.startFrame = subtitleStartFrame(p);
      }
      queue_.push_back(p);
      return true;
    }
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
  const std::vector<double>& groupStart_;
  float checkerFps_;
  size_t segment_ = 0;
  std::unique_ptr<ChunkCursor> cursor_;
  double localSeconds_ = 0;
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
    if (chunk.hasHeader) checkHeader(kind, source, chunk, size, suffix);
    if (kind == StreamKind::Audio) suffix = {'w', 'b'};
    if (kind == StreamKind::Subtitle) suffix = {'s', 'b'};
    if (kind == StreamKind::Video && suffix[1] != 'b') suffix = {'d', 'c'};

    writer_.prepareChunk(stream, size);
    const uint32_t id = writer_.chunkId(stream, suffix);
    const uint64_t headerPosition = file_.position();
    const uint32_t padded = size + (size & 1);
    if (uint8_t* room = file_.claim(8 + size_t{padded})) {
      putLe32(room, id);
      putLe32(room + 4, size);
      if (platform::readFullyAt(source.fd(), room + 8, size, static_cast<int64_t>(chunk.dataPosition)) !=
          static_cast<int64_t>(size)) {
        throw JoindleError("Unable to read file : " + source.path());
      }
      if (size & 1) room[8 + size] = 0;
      if (pending.shiftMs != 0) shiftQuibTimeText(room + 8, size, pending.shiftMs);
    } else {
      uint8_t header[8];
      putLe32(header, id);
      putLe32(header + 4, size);
      file_.write(header, 8);
      uint64_t done = 0;
      if (pending.shiftMs != 0 && size >= kQuibTimeTextBytes) {
        uint8_t text[kQuibTimeTextBytes];
        if (platform::readFullyAt(source.fd(), text, sizeof text, static_cast<int64_t>(chunk.dataPosition)) !=
            static_cast<int64_t>(sizeof text)) {
          throw JoindleError("Unable to read file : " + source.path());
        }
        shiftQuibTimeText(text, sizeof text, pending.shiftMs);
        file_.write(text, sizeof text);
        done = sizeof text;
      }
      file_.copyFrom(source.fd(), chunk.dataPosition + done, size - done, source.path());
      if (size & 1) file_.zeros(1);
    }
    writer_.recordChunk(stream, id, headerPosition, size, chunk.keyFrame);
    copied_ += size;
    if (options_.progress) options_.progress(copied_);
  }

private:
  // The chunk's own header must name the stream the index promised. Where the index and the header disagree on
  // the size, the header is taken: the data follow it.
  static void checkHeader(StreamKind kind, const SourceStream& source, const SourceChunk& chunk, uint32_t& size,
                          std::array<char, 2>& suffix) {
    uint8_t header[8];
    if (platform::readFullyAt(source.fd(), header, 8, static_cast<int64_t>(chunk.dataPosition - 8)) != 8) {
      throw JoindleError("Unable to read file : " + source.path());
    }
    uint8_t expected[4];
    putLe32(expected, chunk.id);
    const int half = (expected[0] >= '0' && expected[0] <= '9') ? 0 : 2;
    const int number = (expected[half] - '0') * 10 + (expected[half + 1] - '0');
    if (!chunkIdMatches(header, number, kind, suffix)) {
      throw JoindleError("The index does not match the chunks of file : " + source.path());
    }
    size = getLe32(header + 4);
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

  std::vector<double> groupStart;
  uint64_t framesBefore = 0;
  for (uint32_t frames : plan.groupVideoFrames) {
    groupStart.push_back(framesBefore * secondsPerFrame);
    framesBefore += frames;
  }
  const uint64_t totalFrames = framesBefore;
  if (totalFrames == 0) throw JoindleError("The video stream has no frames : " + plan.streams[0].segments[0]->path());

  std::vector<StreamFeed> feeds;
  feeds.reserve(plan.streams.size());
  for (OutputStreamPlan& stream : plan.streams) feeds.emplace_back(stream, groupStart, checkerFps);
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
