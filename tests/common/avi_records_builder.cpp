/*
 * Turns plain field structs into the little-endian bytes of AVI headers, and a layout into a whole
 * file. The record functions each return one chunk's payload without its id and size; RiffBuilder
 * adds those when the payload is passed to chunk(). The stream functions fill a StreamLayout with
 * usable defaults that a test can change before building. buildAvi() then writes the header list,
 * the optional metadata, the movie chunks and the index into one builder, where each list stays
 * open until its end().
 */
#include "tests/common/avi_records_builder.h"

namespace avitest {

Bytes avihBytes(const MainHeaderFields& f) {
  Bytes out;
  // The four zeros are the reserved words that bring the header to 14 words, 56 bytes.
  for (uint32_t v : {f.microSecondsPerFrame, f.maxBytesPerSecond, f.paddingGranularity, f.flags, f.totalFrames,
                     f.initialFrames, f.streams, f.suggestedBufferSize, f.width, f.height, 0u, 0u, 0u, 0u})
    appendLe32(out, v);
  return out;
}

Bytes strhBytes(const StreamHeaderFields& f) {
  Bytes out;
  appendFourcc(out, f.type);
  appendFourcc(out, f.handler);
  appendLe32(out, f.flags);
  appendLe16(out, f.priority);
  appendLe16(out, f.language);
  for (uint32_t v :
       {f.initialFrames, f.scale, f.rate, f.start, f.length, f.suggestedBufferSize, f.quality, f.sampleSize})
    appendLe32(out, v);
  // The frame rectangle is four 16-bit values here, which makes 56 bytes in all.
  for (uint16_t v : {f.left, f.top, f.right, f.bottom}) appendLe16(out, v);
  return out;
}

Bytes bitmapInfoBytes(const BitmapInfoFields& f) {
  Bytes out;
  appendLe32(out, f.headerSize);
  appendLe32(out, f.width);
  appendLe32(out, f.height);
  appendLe16(out, f.planes);
  appendLe16(out, f.bitCount);
  appendFourcc(out, f.compression);
  for (uint32_t v : {f.imageSize, f.xPelsPerMeter, f.yPelsPerMeter, f.coloursUsed, f.coloursImportant})
    appendLe32(out, v);
  return out;
}

Bytes waveFormatBytes(const WaveFormatFields& f) {
  Bytes out;
  appendLe16(out, f.formatTag);
  appendLe16(out, f.channels);
  appendLe32(out, f.samplesPerSecond);
  appendLe32(out, f.averageBytesPerSecond);
  appendLe16(out, f.blockAlign);
  appendLe16(out, f.bitsPerSample);
  if (!f.withExtraSize) return out;
  // A given extraSize is written even when it disagrees with the bytes that follow, so a test can
  // make a false count.
  appendLe16(out, f.extraSize.value_or(static_cast<uint16_t>(f.extra.size())));
  out.insert(out.end(), f.extra.begin(), f.extra.end());
  return out;
}

Bytes textFormatBytes(uint16_t v0, uint16_t v1, uint16_t v2, uint16_t v3) {
  Bytes out;
  for (uint16_t v : {v0, v1, v2, v3}) appendLe16(out, v);
  return out;
}

Bytes streamDataBytes(uint32_t headerWord, const Bytes& data) {
  Bytes out;
  appendLe32(out, headerWord);
  appendLe32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes idx1Bytes(const std::vector<Idx1Entry>& entries) {
  Bytes out;
  for (const Idx1Entry& e : entries) {
    appendFourcc(out, e.id);
    appendLe32(out, e.flags);
    appendLe32(out, e.offset);
    appendLe32(out, e.size);
  }
  return out;
}

StreamLayout videoStream(const std::string& handler, const std::string& compression, uint32_t width, uint32_t height,
                         uint32_t length) {
  StreamLayout s;
  s.header.type = "vids";
  s.header.handler = handler;
  s.header.length = length;
  // The rectangle keeps only the low 16 bits of a size; the format below holds all 32.
  s.header.right = static_cast<uint16_t>(width);
  s.header.bottom = static_cast<uint16_t>(height);
  BitmapInfoFields format;
  format.width = width;
  format.height = height;
  format.compression = compression;
  s.format = bitmapInfoBytes(format);
  return s;
}

StreamLayout audioStream(const WaveFormatFields& wave, uint32_t length) {
  StreamLayout s;
  s.header.type = "auds";
  // Built by count, because a literal of zero bytes would end at the first one.
  s.header.handler = std::string(4, '\0');
  // With 1152 samples to a unit and the sample rate as rate, 44100 Hz gives about 38.28 units a
  // second.
  s.header.scale = 1152;
  s.header.rate = wave.samplesPerSecond;
  s.header.length = length;
  s.format = waveFormatBytes(wave);
  return s;
}

StreamLayout bitmapSubtitleStream(uint32_t width, uint32_t height, const std::string& compression) {
  StreamLayout s = videoStream("pemu", compression, width, height);
  // The video format is replaced as a whole: at 4 bits a pixel the image takes half a byte each,
  // 207360 bytes for 720x576.
  BitmapInfoFields format;
  format.width = width;
  format.height = height;
  format.bitCount = 4;
  format.compression = compression;
  format.imageSize = width * height / 2;
  s.format = bitmapInfoBytes(format);
  // Overrides the defaults of 25 and 1, so these streams have no frame rate of their own.
  s.header.rate = 0;
  s.header.scale = 0;
  return s;
}

StreamLayout textStream(const std::string& name, uint16_t v0, uint16_t v1, uint16_t v2, uint16_t v3) {
  StreamLayout s;
  s.header.type = "txts";
  s.header.handler = std::string(4, '\0');
  s.format = textFormatBytes(v0, v1, v2, v3);
  s.name = bytesOf(name);
  return s;
}

void appendHeaderList(RiffBuilder& b, const AviLayout& layout) {
  MainHeaderFields main = layout.mainHeader;
  // Done on a copy, so the layout stays as given. A count other than 0 is kept even if it is
  // wrong.
  if (main.streams == 0) main.streams = static_cast<uint32_t>(layout.streams.size());
  b.list("hdrl").chunk("avih", avihBytes(main));
  for (const StreamLayout& s : layout.streams) {
    b.list("strl").chunk("strh", strhBytes(s.header)).chunk("strf", s.format);
    if (s.streamData) b.chunk("strd", *s.streamData);
    if (s.name) b.chunk("strn", *s.name);
    for (const auto& [id, data] : s.moreChunks) b.chunk(id, data);
    b.end();
  }
  if (layout.openDmlTotalFrames) {
    Bytes dmlh;
    appendLe32(dmlh, *layout.openDmlTotalFrames);
    // The frame total is followed by 240 zero bytes.
    dmlh.resize(244, 0);
    b.list("odml").chunk("dmlh", dmlh).end();
  }
  b.end();
}

Bytes buildAvi(const AviLayout& layout) {
  RiffBuilder b;
  b.riff(layout.form, layout.riffId);
  appendHeaderList(b, layout);
  if (!layout.metadata.empty()) {
    b.list("PMDT");
    for (const Bytes& m : layout.metadata) b.chunk("MTDA", m);
    b.end();
  }
  b.list("movi");
  // The position is just past the list's FourCC, so four back is the point from which index
  // offsets count.
  const size_t moviFourcc = b.position() - 4;
  std::vector<Idx1Entry> entries;
  for (const MovieChunk& c : layout.chunks) {
    // The entry must be taken before the chunk is appended, while the position is still that of
    // its header. The first offset is 4; after a chunk of 10 bytes the next is 4 + 8 + 10 = 22.
    entries.push_back(
        {c.id, c.indexFlags, static_cast<uint32_t>(b.position() - moviFourcc), static_cast<uint32_t>(c.data.size())});
    b.chunk(c.id, c.data);
  }
  // Closes movi first, so that idx1 stands beside it inside the RIFF form and not within it.
  b.end();
  if (layout.withIdx1) b.chunk("idx1", idx1Bytes(entries));
  b.end();
  return b.bytes();
}

}  // namespace avitest
