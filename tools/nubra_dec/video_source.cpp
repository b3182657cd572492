#include "tools/nubra_dec/video_source.h"

#include "avi/avi_reader.h"
#include "avi/avi_reader_state.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace nubra::tools {

namespace {

// Walks one list of the movi list, collecting the data of the chunks of `stream` (entering "rec " lists).
void collectChunks(ChunkContext* context, AviFile* file, int stream, VideoSource* source) {
  ChunkHeader header;
  while (!context->errorFlags && !atListEnd(context)) {
    const uint32_t id = nextChildChunk(context, &header);
    if (id == 0) break;
    if (id == fourccFromChars("LIST")) {
      ChunkContext* inner = enterList(context, file);
      if (!inner) break;
      collectChunks(inner, file, stream, source);
      context = leaveList(inner);
      aviFileSeek(file, context->cursor, SEEK_SET);
      continue;
    }
    const int kind = chunkKind(id, 0);
    if (chunkStreamNumber(id, 0) != stream || (kind != kChunkKindVideo && kind != kChunkKindUncompressed)) continue;
    Chunk data(header.size);
    aviFileSeek(file, header.dataPosition(), SEEK_SET);
    if (header.size > 0 && aviFileRead(file, data.data(), header.size) != int64_t(header.size)) break;
    source->chunks.push_back(std::move(data));
    aviFileSeek(file, context->cursor, SEEK_SET);
  }
}

}  // namespace

bool readAviVideo(const std::string& path, VideoSource* source, std::string* error) {
  AviReader* reader = aviin_open(path, 0);
  if (!reader) {
    *error = "cannot read " + path + " as AVI";
    return false;
  }
  int stream = -1;
  for (int32_t n = 0; n < reader->streamCount; ++n) {
    if (reader->streams[n].kind == kChunkKindVideo) {
      stream = n;
      break;
    }
  }
  if (stream < 0) {
    aviin_close(reader);
    *error = path + " holds no video stream";
    return false;
  }
  AviVideoFormat format;
  uint32_t length = 0;
  aviin_get_video_format(reader, stream, &format, &length);
  source->eightCC = format.eightCC;
  source->width = int32_t(format.width);
  source->height = int32_t(format.height);
  collectChunks(reader->context, reader->file, stream, source);
  aviin_close(reader);
  return true;
}

std::vector<Chunk> splitElementaryStream(const std::vector<uint8_t>& data) {
  std::vector<Chunk> chunks;
  size_t start = 0;
  bool pictureSeen = false;
  for (size_t i = 0; i + 3 < data.size(); ++i) {
    if (data[i] != 0 || data[i + 1] != 0) continue;
    const bool startCode = data[i + 2] == 1;
    const bool vop = startCode && data[i + 3] == 0xB6;
    const bool shortHeader = (data[i + 2] & 0xFC) == 0x80;
    const uint8_t code = data[i + 3];
    // Stream headers (VO, VOL, VOS, user data, GOV) after a picture open the next chunk.
    const bool headerStart =
        startCode && (code <= 0x2F || code == 0xB0 || code == 0xB2 || code == 0xB3 || code == 0xB5);
    if (!vop && !shortHeader && !(headerStart && pictureSeen)) continue;
    if (pictureSeen && i > start) {
      chunks.emplace_back(data.begin() + long(start), data.begin() + long(i));
      start = i;
      pictureSeen = false;
    }
    if (vop || shortHeader) pictureSeen = true;
    i += 2;
  }
  if (start < data.size()) chunks.emplace_back(data.begin() + long(start), data.end());
  return chunks;
}

bool readVideoSource(const std::string& path, VideoSource* source, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  // An AVI file is read by the AVI reader, chunk by chunk: only the first four bytes are needed to tell.
  char magic[4] = {};
  in.read(magic, sizeof magic);
  if (in.gcount() == 4 && std::memcmp(magic, "RIFF", 4) == 0) return readAviVideo(path, source, error);
  // An elementary stream is read whole, in one read where the file can seek (a byte-wise stream iterator costs
  // more than decoding a small clip) and byte-wise where it cannot.
  std::vector<uint8_t> data(reinterpret_cast<uint8_t*>(magic), reinterpret_cast<uint8_t*>(magic) + in.gcount());
  in.clear();
  const std::streamoff here = std::streamoff(data.size());
  in.seekg(0, std::ios::end);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  if (size >= here) {
    in.seekg(here, std::ios::beg);
    data.resize(size_t(size));
    in.read(reinterpret_cast<char*>(data.data()) + here, size - here);
    data.resize(size_t(here + in.gcount()));
  } else {
    in.clear();
    data.insert(data.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  source->chunks = splitElementaryStream(data);
  return true;
}

}  // namespace nubra::tools
