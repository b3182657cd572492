/*
 * Turns a muxed file into a MuxedFile and judges the order of its chunks. readMuxed takes the RIFF
 * layout and the avih fields from the raw bytes, and the streams and chunks from the library's own
 * reader, holding the chunks of each stream against a walk over the movie data. It then sorts them
 * by position, an order that interleaveProblem and ofStream build on. Mismatches found while
 * reading are reported as test failures and do not stop the read, whereas a broken interleave rule
 * comes back as text.
 */
#include "read_back.h"

#include "joindle/byte_order.h"
#include "joindle/quib_time.h"
#include "joindle/sources/chunk_cursors.h"
#include "platform/file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace joindle_test {

using joindle::StreamKind;

std::vector<MuxedChunk> MuxedFile::ofStream(size_t stream) const {
  std::vector<MuxedChunk> result;
  for (const MuxedChunk& c : chunks) {
    if (c.stream == stream) result.push_back(c);
  }
  return result;
}

// Opens the file again by its path on each call, so the file must still be there while a MuxedFile
// is in use. The position is that of the data, past the 8-byte chunk header.
std::vector<uint8_t> MuxedFile::data(const MuxedChunk& chunk) const {
  std::vector<uint8_t> bytes(chunk.size);
  platform::UniqueFd fd(platform::openFile(file->path(), platform::OpenMode::ReadOnly));
  platform::readFullyAt(fd.get(), bytes.data(), bytes.size(), static_cast<int64_t>(chunk.dataPosition));
  return bytes;
}

MuxedFile readMuxed(const std::string& path, bool useSuperIndex) {
  MuxedFile m;
  m.file = joindle::AviSourceFile::open(path);
  const std::vector<uint8_t> bytes = readFile(path);
  m.parts = avitest::riffChunksBetween(bytes, 0, bytes.size());
  // The children start after the 12 bytes of "RIFF", size and form type. The size field leaves out
  // the first 8 bytes, hence 8 + size for the end, held to the file's length if the size claims
  // more.
  if (!m.parts.empty())
    m.firstPart = avitest::riffChunksBetween(bytes, 12, std::min<uint64_t>(bytes.size(), 8 + m.parts[0].size));
  // This counts on the header list coming first and avih first in it: 12 bytes of RIFF header and
  // 12 of LIST header put avih at 24, and its data 8 bytes later. There the stream count lies at
  // 24 and the frame total at 16.
  m.avihStreams = getLe32(&bytes[24 + 8 + 24]);
  m.avihTotalFrames = getLe32(&bytes[24 + 8 + 16]);

  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  for (size_t s = 0; s < m.file->streams().size(); ++s) {
    const auto& info = m.file->streams()[s];
    m.streams.push_back(info.description);
    const auto stream = m.file->openStream(s);
    // Without the super index this cursor is a chunk walk too, so the comparisons below then hold
    // one walk against another.
    auto indexed = useSuperIndex
                       ? stream->chunks()
                       : joindle::makeMoviWalkCursor(fd.get(), m.file->fileSize(), m.file->movies(), info.number,
                                                     info.description.kind, joindle::videoCodingOf(info.description));
    auto walked = joindle::makeMoviWalkCursor(fd.get(), m.file->fileSize(), m.file->movies(), info.number,
                                              info.description.kind, joindle::videoCodingOf(info.description));
    joindle::SourceChunk a, b;
    // Both cursors advance in step, so one missing or extra chunk shows as differing positions
    // from there on. The id is taken from the walk, the rest from the first cursor.
    while (indexed->next(a)) {
      EXPECT_TRUE(walked->next(b)) << "the index names more chunks than the movie data hold";
      EXPECT_EQ(a.dataPosition, b.dataPosition);
      EXPECT_EQ(a.size, b.size);
      m.chunks.push_back({s, b.id, a.dataPosition, a.size, a.keyFrame});
    }
    EXPECT_FALSE(walked->next(b)) << "the movie data hold chunks the index does not name";
  }
  // The chunks were gathered stream by stream; sorting by position merges the streams into file
  // order.
  std::sort(m.chunks.begin(), m.chunks.end(),
            [](const MuxedChunk& x, const MuxedChunk& y) { return x.dataPosition < y.dataPosition; });

  if (m.file->hasUsableIdx1()) {
    for (uint32_t i = 0; i < m.file->idx1Entries(); ++i) {
      // An idx1 entry is 16 bytes: id, flags, offset and size, 4 bytes each. The flag 0x10 marks a
      // key frame.
      const uint8_t* e = &bytes[m.file->idx1DataPosition() + 16ull * i];
      MuxedChunk c;
      c.id = getLe32(e);
      c.keyFrame = (getLe32(e + 4) & 0x10) != 0;
      // The entry points at the chunk header; 8 more bytes reach the data, so the position
      // compares with those in chunks.
      c.dataPosition = m.file->idx1OffsetBase() + getLe32(e + 8) + 8;
      c.size = getLe32(e + 12);
      // The first two characters of the id are the stream number in decimal: "01wb" gives 0 * 10 +
      // 1 = 1.
      c.stream = static_cast<size_t>((e[0] - '0') * 10 + (e[1] - '0'));
      m.idx1.push_back(c);
    }
  }
  return m;
}

// Replays the chunks in file order, counting video frames and adding up the running time of each
// audio stream. Stream 0 must be the video, since its rate and scale give the frame time.
std::string interleaveProblem(const MuxedFile& m) {
  const AviStreamHeader& video = m.streams[0].header;
  const double spf = double(video.scale) / video.rate;
  const float fps = float(video.rate) / float(video.scale);
  const size_t totalFrames = m.ofStream(0).size();
  size_t videoSeen = 0;
  std::map<size_t, double> audioTime;
  std::map<size_t, size_t> subtitleLastVideo;
  for (const MuxedChunk& c : m.chunks) {
    const joindle::StreamDescription& d = m.streams[c.stream];
    if (d.kind == StreamKind::Video) {
      // An audio stream gets its entry in audioTime with its first chunk, so a missing entry at
      // the first video chunk means that no audio came before it.
      if (videoSeen == 0) {
        for (size_t s = 0; s < m.streams.size(); ++s) {
          if (m.streams[s].kind == StreamKind::Audio && !audioTime.count(s)) {
            return "audio stream " + std::to_string(s) + " has no chunk before the first video chunk";
          }
        }
      }
      ++videoSeen;
    } else if (d.kind == StreamKind::Audio) {
      // With a fixed sample size the blocks follow from the bytes; with 0 a chunk counts as one
      // block. So at scale 1152 and rate 44100 such a chunk lasts about 26 ms.
      const double blocks = d.header.sampleSize ? double(c.size) / d.header.sampleSize : 1.0;
      const double time = (audioTime[c.stream] += blocks * d.header.scale / d.header.rate);
      const double lead = time - videoSeen * spf;
      // At 25 frames a second, audio at 9 s after 100 frames (4 s) leads by 5 s and breaks the
      // rule, unless 125 or fewer frames are left: near the end the audio may run ahead.
      if (lead >= 5.0 && (totalFrames - videoSeen) * spf > 5.0) {
        return "audio stream " + std::to_string(c.stream) + " leads the video by " + std::to_string(lead) + " s";
      }
    } else {
      const std::vector<uint8_t> packet = m.data(c);
      const auto ms = joindle::quibStartMilliseconds(packet.data(), packet.size());
      if (!ms) return "a subtitle packet without a time text";
      // The cast cuts off the fraction: 1020 ms at 25 frames a second is 25.5, so frame 25.
      const int64_t start = static_cast<int64_t>(float(*ms) * fps * 0.001f);
      const int64_t v = static_cast<int64_t>(videoSeen);
      // Packets ahead of all video pass. Later ones must come at least 3 frames early: for a start
      // at frame 25, 22 frames seen are fine and 23 are too many.
      if (v != 0 && (v > start || start - v < 3)) {
        return "subtitle packet starting at frame " + std::to_string(start) + " after " + std::to_string(v) +
               " video frames";
      }
      // An equal frame count means that no video chunk came since this stream's last packet.
      // Before the first video chunk several packets may follow each other.
      if (v != 0 && subtitleLastVideo.count(c.stream) && subtitleLastVideo[c.stream] == videoSeen) {
        return "two subtitle packets of one stream between two video chunks";
      }
      subtitleLastVideo[c.stream] = videoSeen;
    }
  }
  return "";
}

}  // namespace joindle_test
