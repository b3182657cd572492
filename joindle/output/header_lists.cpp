#include "joindle/output/header_lists.h"

#include "joindle/output/chunk_builder.h"

#include <cstdio>

namespace joindle {

namespace {

void writeStreamHeader(ChunkBuilder& b, const AviStreamHeader& h) {
  const size_t mark = b.openChunk("strh");
  b.u32(h.type);
  b.u32(h.handler);
  b.u32(h.flags);
  b.u16(h.priority);
  b.u16(h.language);
  b.u32(h.initialFrames);
  b.u32(h.scale);
  b.u32(h.rate);
  b.u32(h.start);
  b.u32(h.length);
  b.u32(h.suggestedBufferSize);
  b.u32(h.quality);
  b.u32(h.sampleSize);
  b.u16(h.frameLeft);
  b.u16(h.frameTop);
  b.u16(h.frameRight);
  b.u16(h.frameBottom);
  b.closeChunk(mark);
}

void writeRawChunk(ChunkBuilder& b, const char* id, const std::vector<uint8_t>& data) {
  const size_t mark = b.openChunk(id);
  b.raw(data);
  b.closeChunk(mark);
}

void writeSuperIndex(ChunkBuilder& b, const avi::SuperIndex& index, uint32_t capacity) {
  const size_t mark = b.openChunk("indx");
  b.u16(4);  // longs per entry
  b.u8(0);   // sub type
  b.u8(avi::kIndexOfIndexes);
  b.u32(static_cast<uint32_t>(index.entries.size()));
  b.u32(index.chunkId);
  b.zeros(12);
  for (uint32_t i = 0; i < capacity; ++i) {
    if (i < index.entries.size()) {
      b.u64(index.entries[i].offset);
      b.u32(index.entries[i].size);
      b.u32(index.entries[i].duration);
    } else {
      b.zeros(16);
    }
  }
  b.closeChunk(mark);
}

}  // namespace

uint32_t streamChunkId(size_t number, const char suffix[2]) {
  char id[5];
  std::snprintf(id, sizeof id, "%02u", static_cast<unsigned>(number % 100));
  id[2] = suffix[0];
  id[3] = suffix[1];
  return fourcc(std::string_view(id, 4));
}

std::vector<uint8_t> buildHeaderList(const HeaderListInput& input) {
  const std::vector<StreamDescription>& streams = *input.streams;
  ChunkBuilder b;
  const size_t hdrl = b.openList("hdrl");

  const size_t avih = b.openChunk("avih");
  b.u32(input.main.microSecondsPerFrame);
  b.u32(input.main.maxBytesPerSecond);
  b.u32(0);  // padding granularity
  b.u32(input.main.flags);
  b.u32(input.main.totalFrames);
  b.u32(0);  // initial frames
  b.u32(static_cast<uint32_t>(streams.size()));
  b.u32(input.main.suggestedBufferSize);
  b.u32(input.main.width);
  b.u32(input.main.height);
  b.zeros(16);
  b.closeChunk(avih);

  for (size_t i = 0; i < streams.size(); ++i) {
    const StreamDescription& stream = streams[i];
    const size_t strl = b.openList("strl");
    writeStreamHeader(b, stream.header);
    writeRawChunk(b, "strf", stream.format);
    if (!stream.extraData.empty()) writeRawChunk(b, "strd", stream.extraData);
    if (!stream.name.empty()) writeRawChunk(b, "strn", stream.name);
    if (input.superIndexes != nullptr) writeSuperIndex(b, (*input.superIndexes)[i], input.superIndexCapacity);
    b.closeChunk(strl);
  }

  if (input.superIndexes != nullptr) {
    const size_t odml = b.openList("odml");
    const size_t dmlh = b.openChunk("dmlh");
    b.u32(input.openDmlTotalFrames);
    b.zeros(244);
    b.closeChunk(dmlh);
    b.closeChunk(odml);
  }
  b.closeChunk(hdrl);
  return std::move(b.bytes());
}

}  // namespace joindle
