/*
 * Converts the two fixed-layout AVI headers between structs and little-endian bytes and appends
 * header chunks to a ChunkBuilder. Decoding and encoding use the same offsets, so a field moved on
 * one side must move on the other. The append functions for the two headers encode into a stack
 * buffer and pass it to appendDataChunk, which opens, fills and closes the chunk.
 */
#include "avi/header_chunks.h"

#include "platform/byte_order.h"

namespace avi {

AviMainHeader decodeMainHeader(const uint8_t* bytes) {
  AviMainHeader h{};
  // The order of this table is the file layout, each entry taking the next 4 bytes: width is the
  // ninth, so it comes from offset 32. The caller must supply all 56 bytes.
  uint32_t* fields[] = {
      &h.microSecondsPerFrame, &h.maxBytesPerSecond, &h.paddingGranularity,  &h.flags,      &h.totalFrames,
      &h.initialFrames,        &h.streams,           &h.suggestedBufferSize, &h.width,      &h.height,
      &h.reserved[0],          &h.reserved[1],       &h.reserved[2],         &h.reserved[3]};
  for (uint32_t* field : fields) {
    *field = getLe32(bytes);
    bytes += 4;
  }
  return h;
}

void encodeMainHeader(const AviMainHeader& h, uint8_t out[kMainHeaderSize]) {
  // Same order as in decodeMainHeader; 14 values of 4 bytes fill the buffer exactly.
  const uint32_t fields[] = {
      h.microSecondsPerFrame, h.maxBytesPerSecond, h.paddingGranularity,  h.flags,      h.totalFrames,
      h.initialFrames,        h.streams,           h.suggestedBufferSize, h.width,      h.height,
      h.reserved[0],          h.reserved[1],       h.reserved[2],         h.reserved[3]};
  for (uint32_t field : fields) {
    putLe32(out, field);
    out += 4;
  }
}

AviStreamHeader decodeStreamHeader(const uint8_t* p, size_t size) {
  AviStreamHeader h{};
  h.type = getLe32(p);
  h.handler = getLe32(p + 4);
  h.flags = getLe32(p + 8);
  h.priority = getLe16(p + 12);
  h.language = getLe16(p + 14);
  h.initialFrames = getLe32(p + 16);
  h.scale = getLe32(p + 20);
  h.rate = getLe32(p + 24);
  h.start = getLe32(p + 28);
  h.length = getLe32(p + 32);
  h.suggestedBufferSize = getLe32(p + 36);
  h.quality = getLe32(p + 40);
  h.sampleSize = getLe32(p + 44);
  // With 48 to 55 bytes, reading the rectangle could run past the buffer, so it keeps the zeros
  // from the initialization above.
  if (size >= kStreamHeaderSize) {
    h.frameLeft = getLe16(p + 48);
    h.frameTop = getLe16(p + 50);
    h.frameRight = getLe16(p + 52);
    h.frameBottom = getLe16(p + 54);
  }
  return h;
}

// Fills 56 bytes whatever the header came from, so one decoded from 48 bytes is written back with
// a zero rectangle.
void encodeStreamHeader(const AviStreamHeader& h, uint8_t out[kStreamHeaderSize]) {
  putLe32(out, h.type);
  putLe32(out + 4, h.handler);
  putLe32(out + 8, h.flags);
  putLe16(out + 12, h.priority);
  putLe16(out + 14, h.language);
  putLe32(out + 16, h.initialFrames);
  putLe32(out + 20, h.scale);
  putLe32(out + 24, h.rate);
  putLe32(out + 28, h.start);
  putLe32(out + 32, h.length);
  putLe32(out + 36, h.suggestedBufferSize);
  putLe32(out + 40, h.quality);
  putLe32(out + 44, h.sampleSize);
  putLe16(out + 48, h.frameLeft);
  putLe16(out + 50, h.frameTop);
  putLe16(out + 52, h.frameRight);
  putLe16(out + 54, h.frameBottom);
}

void appendMainHeaderChunk(ChunkBuilder& builder, const AviMainHeader& header) {
  uint8_t bytes[kMainHeaderSize];
  encodeMainHeader(header, bytes);
  appendDataChunk(builder, "avih", bytes, sizeof bytes);
}

void appendStreamHeaderChunk(ChunkBuilder& builder, const AviStreamHeader& header) {
  uint8_t bytes[kStreamHeaderSize];
  encodeStreamHeader(header, bytes);
  appendDataChunk(builder, "strh", bytes, sizeof bytes);
}

void appendDataChunk(ChunkBuilder& builder, std::string_view id, const uint8_t* data, size_t size) {
  const size_t mark = builder.openChunk(id);
  builder.raw(data, size);
  builder.closeChunk(mark);
}

void appendOpenDmlList(ChunkBuilder& builder, uint32_t totalFrames, uint32_t headerSize) {
  const size_t odml = builder.openList("odml");
  const size_t dmlh = builder.openChunk("dmlh");
  builder.u32(totalFrames);
  // headerSize includes the 4-byte frame count and must be at least 4, or the subtraction wraps;
  // 244 leaves 240 zeros.
  builder.zeros(headerSize - 4);
  builder.closeChunk(dmlh);
  builder.closeChunk(odml);
}

}  // namespace avi
