/*
 * Turns an AVI file into a layout that tests can edit, and turns the layout back into bytes.
 * readAviForRewrite converts the main header, then each stream through the layout helpers, then
 * copies the movie chunks, all from one open reader that it closes at the end. AviRewrite's own
 * methods edit or build from the layout alone. Both mergeChunks and indexSizes go by a chunk's
 * place in layout.chunks, and merging does not renumber indexSizes, so merge first and set the
 * sizes afterwards.
 */
#include "tests/common/avi_rewriter.h"

#include "avi/avi_reader.h"
#include "avi/movie_chunks.h"

#include <stdexcept>

namespace avitest {
namespace {

// The fifth byte holds the terminator that the conversion to std::string relies on.
std::string fourccText(uint32_t value) {
  char text[5];
  fourccToString(value, text);
  return text;
}

StreamHeaderFields headerFields(const AviStreamHeader& h) {
  StreamHeaderFields f;
  f.type = fourccText(h.type);
  f.handler = fourccText(h.handler);
  f.flags = h.flags;
  f.priority = h.priority;
  f.language = h.language;
  f.initialFrames = h.initialFrames;
  f.scale = h.scale;
  f.rate = h.rate;
  f.start = h.start;
  f.length = h.length;
  f.suggestedBufferSize = h.suggestedBufferSize;
  f.quality = h.quality;
  f.sampleSize = h.sampleSize;
  f.left = h.frameLeft;
  f.top = h.frameTop;
  f.right = h.frameRight;
  f.bottom = h.frameBottom;
  return f;
}

// No pointer and zero length both give nullopt, so a stream without a name stays distinct from one
// with name bytes.
std::optional<Bytes> nameBytes(const uint8_t* name, uint32_t length) {
  if (!name || length == 0) return std::nullopt;
  return Bytes(name, name + length);
}

StreamLayout videoLayoutOf(const AviStreamHeader& header, const AviVideoFormat& format, bool subtitle) {
  StreamLayout s;
  s.header = headerFields(header);
  BitmapInfoFields bitmap;
  bitmap.width = format.width;
  bitmap.height = format.height;
  // The codec is taken from the last four characters of eightCC; the explicit length means no
  // terminator is needed there.
  bitmap.compression = std::string(format.eightCC + 4, 4);
  if (subtitle) {
    // Four bits a pixel put two pixels in a byte, so the image size is half the pixel count: 720 x
    // 576 gives 207360. Other video keeps the defaults of BitmapInfoFields for both values.
    bitmap.bitCount = 4;
    bitmap.imageSize = format.width * format.height / 2;
  }
  s.format = bitmapInfoBytes(bitmap);
  if (format.streamData) {
    s.streamData =
        streamDataBytes(format.streamDataHeader, Bytes(format.streamData, format.streamData + format.streamDataSize));
  }
  s.name = nameBytes(format.name, format.nameLength);
  return s;
}

StreamLayout audioLayoutOf(const AviStreamHeader& header, const AviAudioFormat& format) {
  WaveFormatFields wave;
  wave.formatTag = format.formatTag;
  wave.channels = format.channels;
  wave.samplesPerSecond = format.samplesPerSecond;
  wave.averageBytesPerSecond = format.averageBytesPerSecond;
  wave.blockAlign = format.blockAlign;
  wave.bitsPerSample = format.bitsPerSample;
  // An extra size outside 1 to 22 copies nothing at all; the bytes are not cut down to fit.
  if (format.extraSize >= 1 && format.extraSize <= 22) wave.extra.assign(format.extra, format.extra + format.extraSize);
  StreamLayout s;
  s.header = headerFields(header);
  s.format = waveFormatBytes(wave);
  s.name = nameBytes(format.name, format.nameLength);
  return s;
}

StreamLayout textLayoutOf(const AviStreamHeader& header, const AviTextStreamRecord& record, const char* name) {
  StreamLayout s;
  s.header = headerFields(header);
  // The record's position is the four 16-bit values: the first two as the low word, then the fourth and third.
  const uint64_t p = record.position;
  // For example, position 0x0004000300020001 is passed on as 1, 2, 4, 3.
  s.format = textFormatBytes(static_cast<uint16_t>(p), static_cast<uint16_t>(p >> 16), static_cast<uint16_t>(p >> 48),
                             static_cast<uint16_t>(p >> 32));
  s.name = bytesOf(name);
  return s;
}

}  // namespace

AviRewrite readAviForRewrite(const std::string& path) {
  AviReader* reader = aviin_open(path, 0);
  if (!reader) throw std::runtime_error("the reader refuses " + path);
  AviRewrite file;
  AviLayout& layout = file.layout;
  AviMainHeader m{};
  aviin_get_main_header(reader, &m);
  // The values are matched to the members of mainHeader by position alone, so this order must
  // follow their declaration.
  layout.mainHeader = {m.microSecondsPerFrame, m.maxBytesPerSecond, m.paddingGranularity,  m.flags, m.totalFrames,
                       m.initialFrames,        m.streams,           m.suggestedBufferSize, m.width, m.height};
  uint32_t odmlFrames = 0;
  // A count of 0 is treated like a missing one and leaves openDmlTotalFrames as it was.
  if (aviin_get_odml_total_frames(reader, &odmlFrames) == 0 && odmlFrames != 0) layout.openDmlTotalFrames = odmlFrames;

  int32_t streams = 0, withData = 0;
  aviin_get_summary(reader, &streams, &withData);
  for (int32_t n = 0; n < streams; ++n) {
    AviStreamHeader header{};
    int32_t kind = 0;
    aviin_get_stream_header(reader, n, &header);
    aviin_get_track_type(reader, n, &kind);
    AviVideoFormat video{};
    AviAudioFormat audio{};
    AviTextStreamRecord text{};
    uint32_t length = 0;
    // Each case adds exactly one StreamLayout, the default included, so stream n of the file stays
    // at layout.streams[n].
    switch (kind) {
      case kChunkKindVideo:
        aviin_get_video_format(reader, n, &video, &length);
        layout.streams.push_back(videoLayoutOf(header, video, false));
        break;
      case kChunkKindBitmapSubtitle:
        aviin_get_bitmap_subtitle_format(reader, n, &video, &length);
        layout.streams.push_back(videoLayoutOf(header, video, true));
        break;
      case kChunkKindAudio:
        aviin_get_audio_format(reader, n, &audio);
        layout.streams.push_back(audioLayoutOf(header, audio));
        break;
      case kChunkKindTextSubtitle:
        aviin_get_subtitle_info(reader, n, &text);
        layout.streams.push_back(textLayoutOf(header, text, "Subtitle"));
        break;
      case kChunkKindChapter:
        aviin_get_chapter_info(reader, n, &text);
        layout.streams.push_back(textLayoutOf(header, text, "Chapter"));
        break;
      default: {
        StreamLayout s;
        s.header = headerFields(header);
        // Kinds without a conversion here keep their header and get eight zero bytes as their
        // format.
        s.format = Bytes(8, 0);
        layout.streams.push_back(s);
      }
    }
  }

  // One buffer serves all the reads, which is why each chunk's data is copied out of it before the
  // next call.
  Bytes buffer(4000000);
  for (int32_t n = 0;; ++n) {
    int32_t kind = 0, stream = 0;
    // Goes in as the room in the buffer and comes back as the chunk's size, so it must be set
    // again for every call.
    uint32_t size = static_cast<uint32_t>(buffer.size());
    char id[5] = {};
    const int result = aviin_read_next_chunk(reader, &kind, &stream, buffer.data(), &size, id);
    // Any nonzero result ends the reading, whether the chunks have run out or the read failed.
    if (result != 0) break;
    MovieChunk chunk{id, Bytes(buffer.begin(), buffer.begin() + size), 0};
    int32_t indexStream = 0, indexKind = 0;
    uint32_t indexSize = 0, keyFlag = 0;
    // Chunk n is paired with index entry n, by order and not by offset. A chunk without an entry
    // keeps flags of 0.
    if (aviin_get_index_entry(reader, n, &indexStream, &indexKind, &indexSize, &keyFlag) == 0) {
      chunk.indexFlags = keyFlag;
    }
    layout.chunks.push_back(std::move(chunk));
  }
  layout.withIdx1 = aviin_has_idx1(reader) != 0;
  aviin_close(reader);
  return file;
}

Bytes AviRewrite::build() const {
  Bytes bytes = buildAvi(layout);
  // Without sizes to replace, or without an idx1 to hold them, the built bytes go out as they are.
  if (indexSizes.empty() || !layout.withIdx1) return bytes;
  // idx1 is the last chunk of the file: its entries end the bytes.
  const size_t entries = layout.chunks.size();
  // There is one 16-byte entry for each chunk, with its size in the last four bytes. With 3 chunks
  // in a file of 1000 bytes the entries start at 952, and the size of chunk 2 is at 952 + 32 + 12
  // = 996.
  const size_t first = bytes.size() - entries * 16;
  // Each key must be below the number of chunks, because the position is not checked before the
  // write.
  for (const auto& [chunk, size] : indexSizes) {
    const size_t at = first + chunk * 16 + 12;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
  }
  return bytes;
}

// Appends the data of the later chunks to the first, then erases them together. Merging 3 chunks
// from place 2 empties places 3 and 4 into 2, and the old chunk 5 becomes chunk 3. The count must
// be at least 1, and first + count must not pass the end of the chunks.
void AviRewrite::mergeChunks(size_t first, size_t count) {
  auto& chunks = layout.chunks;
  for (size_t i = 1; i < count; ++i) {
    const Bytes& next = chunks[first + i].data;
    chunks[first].data.insert(chunks[first].data.end(), next.begin(), next.end());
  }
  chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(first + 1),
               chunks.begin() + static_cast<std::ptrdiff_t>(first + count));
}

void AviRewrite::stripVol(size_t chunk) {
  Bytes& data = layout.chunks[chunk].data;
  // A start code needs a fourth byte after 00 00 01, so a bare prefix at the very end of the chunk
  // does not count.
  auto isCode = [&](size_t at) {
    return at + 3 < data.size() && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
  };
  for (size_t at = 0; at + 3 < data.size(); ++at) {
    // The mask lets the codes 20 to 2F through.
    if (!isCode(at) || (data[at + 3] & 0xF0) != 0x20) continue;
    // The search starts behind the code's own four bytes so that it cannot find itself. In 00 00
    // 01 20 AA BB 00 00 01 B6 it stops at 6 and the first six bytes go; with no later code, the
    // rest of the chunk goes.
    size_t end = at + 4;
    while (end < data.size() && !isCode(end)) ++end;
    data.erase(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(end));
    return;
  }
}

}  // namespace avitest
