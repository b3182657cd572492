// The header lists of the files the writer makes: RIFF "AVI " with LIST "hdrl" (avih, one LIST "strl" per
// stream with strh, strf and strn, LIST "odml" with dmlh), then a JUNK filler that ends on the next 2048-byte
// boundary of the file, where the movi list begins.

#include "avi/avi_writer_state.h"
#include "avi/chunk_builder.h"
#include "avi/chunk_writer.h"
#include "avi/fourcc.h"
#include "avi/header_chunks.h"

#include <initializer_list>

namespace {

constexpr uint32_t kBitmapInfoSize = 40;
constexpr uint32_t kStreamDisabled = 1;
constexpr int64_t kMoviAlignment = 2048;
constexpr char kFiller[] = "Pemu ";
constexpr size_t kFillerLength = sizeof kFiller - 1;

uint32_t writeChunkHeader(const char* id, uint32_t size, AviFile* file) {
  return writeFourcc(fourccFromChars(id), file) | writeLe32(size, file);
}

uint32_t writeValues(std::initializer_list<uint32_t> values, AviFile* file) {
  uint32_t err = 0;
  for (uint32_t value : values) err |= writeLe32(value, file);
  return err;
}

// Bytes built in memory, written in one piece.
uint32_t writeBuilt(const avi::ChunkBuilder& built, AviFile* file) {
  return aviFileWrite(file, built.bytes().data(), built.size()) == static_cast<int64_t>(built.size()) ? 0 : 1;
}

uint32_t writeMainHeader(const AviMainHeader& h, AviFile* file) {
  avi::ChunkBuilder chunk;
  avi::appendMainHeaderChunk(chunk, h);
  return writeBuilt(chunk, file);
}

// The stream-header fields that come from the description; length, buffer size and sample size keep the
// values that writing the chunks gave them.
void refreshStreamHeader(const AviStreamDescription& d, AviStreamHeader* h) {
  h->type = fourccFromChars("vids");
  h->handler = fourccFromChars(d.eightCC);
  h->flags = kStreamDisabled;
  h->priority = 0;
  h->language = 0;
  h->initialFrames = 0;
  h->scale = d.scale;
  h->rate = d.rate;
  h->start = 0;
  h->quality = d.quality;
  h->frameLeft = 0;
  h->frameTop = 0;
  h->frameRight = static_cast<uint16_t>(d.width);
  h->frameBottom = static_cast<uint16_t>(d.height);
}

uint32_t writeStreamHeader(const AviStreamHeader& h, AviFile* file) {
  avi::ChunkBuilder chunk;
  avi::appendStreamHeaderChunk(chunk, h);
  return writeBuilt(chunk, file);
}

uint32_t writeBitmapFormat(const AviStreamDescription& d, AviFile* file) {
  constexpr uint32_t kPlanes = 1, kBitsPerPixel = 4;
  // Four bits per pixel; the product wraps like the 32-bit signed arithmetic files of this kind were made with.
  const int32_t imageSize = static_cast<int32_t>(d.width * d.height) / 2;
  return writeChunkHeader("strf", kBitmapInfoSize, file) |
         writeValues({kBitmapInfoSize, d.width, d.height, kPlanes | kBitsPerPixel << 16, fourccFromChars(d.eightCC + 4),
                      static_cast<uint32_t>(imageSize), 0, 0, 0, 0},
                     file);
}

// The name padded with zero bytes to an even size; a stream without a name gets an empty chunk.
uint32_t writeStreamName(const AviStreamDescription& d, AviFile* file) {
  const uint32_t length = d.nameLength & 0xFFFF;
  const uint32_t padded = length + (length & 1);
  uint32_t err = writeChunkHeader("strn", padded, file);
  if (length > 0 && aviFileWrite(file, d.name, length) != length) err |= 1;
  if (padded != length) err |= writeU8(0, file);
  return err;
}

uint32_t writeJunkFiller(AviFile* file) {
  const int64_t position = aviFileTell(file);
  if (position < 0) return 1;
  const int64_t fillerStart = position + 8;
  const uint32_t size = static_cast<uint32_t>(kMoviAlignment - fillerStart % kMoviAlignment);
  uint8_t filler[kMoviAlignment];
  for (uint32_t i = 0; i < size; ++i) filler[i] = static_cast<uint8_t>(kFiller[i % kFillerLength]);
  uint32_t err = writeChunkHeader("JUNK", size, file);
  if (aviFileWrite(file, filler, size) != size) err |= 1;
  return err;
}

}  // namespace

void writeHeaderLists(AviWriter& writer) {
  AviFile* file = writer.file;
  uint32_t err = 0;
  writer.riffSizePosition = writeRiffHeader(fourccFromChars("AVI "), file, &err);
  const int64_t hdrlSizePosition = writeListHeader(fourccFromChars("hdrl"), file, &err);
  err |= writeMainHeader(writer.mainHeader, file);
  for (int32_t i = 0; i < writer.streamCount; ++i) {
    AviWriterStream& stream = writer.streams[i];
    const AviStreamDescription& description = writer.descriptions[stream.descriptionIndex];
    const int64_t strlSizePosition = writeListHeader(fourccFromChars("strl"), file, &err);
    refreshStreamHeader(description, &stream.header);
    err |= writeStreamHeader(stream.header, file);
    err |= writeBitmapFormat(description, file);
    err |= writeStreamName(description, file);
    patchChunkSize(strlSizePosition, file, &err);
  }
  avi::ChunkBuilder odml;
  avi::appendOpenDmlList(odml, writer.odmlFrameCount, avi::kOpenDmlHeaderSize);
  uint32_t openDmlErr = writeBuilt(odml, file);
  patchChunkSize(hdrlSizePosition, file, &openDmlErr);
  // Without a complete odml list the filler would not end on the boundary; leave it out.
  if (!openDmlErr) err |= writeJunkFiller(file);
  writer.errorFlag |= err | openDmlErr;
}
