/*
 * Builds small AVI files and project tree nodes for tests. A clip description becomes a layout of
 * streams and chunks, which is either written out by the shared AVI builder or, for the two-part
 * form, has its header list reused while the frames and their indexes are laid out by hand. In
 * both forms stream 0 is the video and each frame's bytes carry its number. The tree helpers link
 * a track to its source by object ID, so the source has to exist first.
 */
#include "tests/muxer/member_fixtures.h"

#include "support/utf8.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace membertest {

namespace {

std::string chunkId(int stream, const char* kind) {
  char id[16];
  std::snprintf(id, sizeof id, "%02d%s", stream, kind);
  return id;
}

}  // namespace

// Streams are numbered by the order they are pushed: video, then audio, then subtitles. The chunks
// below must keep that order, or their ids would point at the wrong stream.
avitest::AviLayout clipLayout(const Clip& clip) {
  avitest::AviLayout layout;
  layout.mainHeader.microSecondsPerFrame = clip.microSecondsPerFrame;
  layout.mainHeader.totalFrames = clip.frames;
  layout.mainHeader.width = clip.width;
  layout.mainHeader.height = clip.height;
  layout.streams.push_back(avitest::videoStream("PEMU", "PM50", clip.width, clip.height, clip.frames));
  for (const avitest::WaveFormatFields& wave : clip.audio) layout.streams.push_back(avitest::audioStream(wave, 1));
  for (uint32_t width : clip.subtitleWidths) layout.streams.push_back(avitest::bitmapSubtitleStream(width, 576));
  for (uint32_t frame = 0; frame < clip.frames; ++frame) {
    bool key = false;
    for (uint32_t k : clip.keyFrames) key = key || k == frame;
    // Each frame is four bytes of its number, which wraps after 255; 0x10 is the AVI key frame
    // flag.
    layout.chunks.push_back({"00dc", avitest::Bytes(4, static_cast<uint8_t>(frame)), key ? 0x10u : 0u});
  }
  // Stream 0 is the video, so two audio streams and one subtitle stream give "01wb", "02wb" and
  // "03sb".
  int stream = 1;
  for (size_t i = 0; i < clip.audio.size(); ++i) layout.chunks.push_back({chunkId(stream++, "wb"), {0xAA}, 0x10});
  for (size_t i = 0; i < clip.subtitleWidths.size(); ++i) {
    layout.chunks.push_back({chunkId(stream++, "sb"), {0xBB}, 0x10});
  }
  layout.withIdx1 = clip.withIdx1;
  return layout;
}

namespace {

void appendLe64(avitest::Bytes& out, uint64_t value) {
  avitest::appendLe32(out, static_cast<uint32_t>(value));
  avitest::appendLe32(out, static_cast<uint32_t>(value >> 32));
}

struct IndexedFrame {
  uint64_t dataPosition;
  uint32_t size;
  bool key;
};

// A standard index chunk's data: the header of an index of chunks, then offsets from the base and sizes, with
// the top bit of a size set for a frame that is not a key frame.
avitest::Bytes standardIndexBytes(const std::vector<IndexedFrame>& frames, uint64_t base) {
  avitest::Bytes data;
  avitest::appendLe16(data, 2);
  data.push_back(0);
  data.push_back(1);
  avitest::appendLe32(data, static_cast<uint32_t>(frames.size()));
  avitest::appendFourcc(data, "00dc");
  appendLe64(data, base);
  avitest::appendLe32(data, 0);
  for (const IndexedFrame& f : frames) {
    // Offsets are 32 bits wide, so the base must lie before the frame and within 4 GiB of it.
    avitest::appendLe32(data, static_cast<uint32_t>(f.dataPosition - base));
    avitest::appendLe32(data, f.size | (f.key ? 0u : 0x80000000u));
  }
  return data;
}

}  // namespace

// The first part's count must not exceed the clip's frames, since the first loop is bounded by
// that count alone.
avitest::Bytes openDmlOnlyClip(const Clip& clip, uint32_t framesInFirstPart) {
  avitest::AviLayout layout = clipLayout(clip);
  // The super index of the video stream, its two entries filled in once the parts are laid out.
  avitest::Bytes superIndex;
  avitest::appendLe16(superIndex, 4);
  superIndex.push_back(0);
  superIndex.push_back(0);
  avitest::appendLe32(superIndex, 2);
  avitest::appendFourcc(superIndex, "00dc");
  // 12 bytes are written so far; the zeros fill the 24-byte header and leave two empty 16-byte
  // entries.
  superIndex.resize(24 + 2 * 16, 0);
  layout.streams[0].moreChunks.push_back({"indx", superIndex});

  avitest::RiffBuilder b;
  b.riff("AVI ");
  avitest::appendHeaderList(b, layout);
  const avitest::Bytes& built = b.bytes();
  // Search before any entry is patched, as the bytes would no longer match afterwards.
  const size_t superIndexData =
      std::search(built.begin(), built.end(), superIndex.begin(), superIndex.end()) - built.begin();

  // Kept outside the loop so that the second part continues the numbering.
  uint32_t frame = 0;
  for (int part = 0; part < 2; ++part) {
    if (part == 1) b.riff("AVIX");
    const uint64_t base = b.position();
    b.list("movi");
    std::vector<IndexedFrame> frames;
    for (; frame < (part == 0 ? framesInFirstPart : clip.frames); ++frame) {
      const avitest::Bytes data(4, static_cast<uint8_t>(frame));
      bool key = false;
      for (uint32_t k : clip.keyFrames) key = key || k == frame;
      // The index points at the data, past the 8-byte chunk header.
      frames.push_back({b.position() + 8, static_cast<uint32_t>(data.size()), key});
      b.chunk("00dc", data);
    }
    const size_t indexPosition = b.position();
    b.chunk("ix00", standardIndexBytes(frames, base));
    b.end().end();
    const size_t entry = superIndexData + 24 + 16 * part;
    b.patchLe32(entry, static_cast<uint32_t>(indexPosition));
    b.patchLe32(entry + 4, 0);
    // The size includes the chunk header: three frames give 8 + 24 + 3 * 8 = 56.
    b.patchLe32(entry + 8, static_cast<uint32_t>(b.bytes().size() - indexPosition));
    b.patchLe32(entry + 12, static_cast<uint32_t>(frames.size()));
  }
  return b.bytes();
}

std::string writeClip(const ScratchFolder& scratch, const std::string& name, const Clip& clip) {
  const std::string path = scratch.file(name);
  EXPECT_TRUE(avitest::writeFile(path, avitest::buildAvi(clipLayout(clip))));
  return path;
}

// With the signal ignored, a write past the limit fails with an error instead of ending the
// process. The hard limit drops too, so an unprivileged process cannot raise it again.
void limitFileSize(uint64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Text that is not valid UTF-8 becomes an empty string.
std::u16string wide(const std::string& text) { return decodeUtf8String(text).value_or(u""); }

MediaSource* addSource(MenuNode& parent, const std::string& location, std::u16string_view mediaType) {
  auto* source = treetest::hang<MediaSource>(parent);
  source->setLocation(wide(location));
  source->setMediaType(mediaType);
  return source;
}

MediaTrack* addTrack(MenuNode& parent, const MediaSource& source, std::u16string_view type,
                     std::u16string_view sourceTrackId) {
  auto* track = treetest::hang<MediaTrack>(parent);
  track->setMediaSourceID(source.getObjectID());
  track->setType(type);
  track->setSourceTrackID(sourceTrackId);
  return track;
}

}  // namespace membertest
