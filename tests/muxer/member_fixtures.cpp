#include "tests/muxer/member_fixtures.h"

#include "support/utf8.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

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
    layout.chunks.push_back({"00dc", avitest::Bytes(4, static_cast<uint8_t>(frame)), key ? 0x10u : 0u});
  }
  int stream = 1;
  for (size_t i = 0; i < clip.audio.size(); ++i) layout.chunks.push_back({chunkId(stream++, "wb"), {0xAA}, 0x10});
  for (size_t i = 0; i < clip.subtitleWidths.size(); ++i) {
    layout.chunks.push_back({chunkId(stream++, "sb"), {0xBB}, 0x10});
  }
  layout.withIdx1 = clip.withIdx1;
  return layout;
}

std::string writeClip(const AviScratch& scratch, const std::string& name, const Clip& clip) {
  const std::string path = scratch.file(name);
  EXPECT_TRUE(avitest::writeFile(path, avitest::buildAvi(clipLayout(clip))));
  return path;
}

void limitFileSize(uint64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

std::u16string wide(const std::string& text) { return decodeUtf8String(text).value_or(u""); }

MediaSource* addSource(MenuNode& parent, const std::string& location, std::u16string_view mediaType) {
  auto* source = add<MediaSource>(parent);
  source->setLocation(wide(location));
  source->setMediaType(mediaType);
  return source;
}

MediaTrack* addTrack(MenuNode& parent, const MediaSource& source, std::u16string_view type,
                     std::u16string_view sourceTrackId) {
  auto* track = add<MediaTrack>(parent);
  track->setMediaSourceID(source.getObjectID());
  track->setType(type);
  track->setSourceTrackID(sourceTrackId);
  return track;
}

}  // namespace membertest
