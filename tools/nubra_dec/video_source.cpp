#include "tools/nubra_dec/video_source.h"

#include "avi/avi_reader.h"
#include "avi/avi_reader_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace nubra::tools {

namespace {

std::string chunkName(uint32_t id) {
  char text[5];
  fourccToString(id, text);
  for (int i = 0; i < 4; ++i)
    if (text[i] < 0x20 || text[i] > 0x7E) text[i] = '?';
  return text;
}

// Walks one list of the movi list, collecting the data of the chunks of `stream` (entering "rec " lists). A chunk
// is read only when its list and the file hold all it claims: false, with a message naming the file, the chunk and
// its position, for one that claims more or cannot be read, and for a chunk header that cannot be read (a file cut
// short inside its list).
bool collectChunks(ChunkContext* context, AviFile* file, int64_t fileSize, int stream, VideoSource* source,
                   const std::string& path, std::string* error) {
  ChunkHeader header;
  while (!context->errorFlags && !atListEnd(context)) {
    const uint32_t id = nextChildChunk(context, &header);
    if (id == 0) break;
    if (id == fourccFromChars("LIST")) {
      ChunkContext* inner = enterList(context, file);
      if (!inner) break;
      const bool read = collectChunks(inner, file, fileSize, stream, source, path, error);
      context = leaveList(inner);
      if (!read) return false;
      aviFileSeek(file, context->cursor, SEEK_SET);
      continue;
    }
    const int kind = chunkKind(id, 0);
    if (chunkStreamNumber(id, 0) != stream || (kind != kChunkKindVideo && kind != kChunkKindUncompressed)) continue;
    const std::string where =
        "chunk " + chunkName(id) + " at position " + std::to_string(header.position) + " of " + path;
    const int64_t room = std::min(context->end, fileSize) - header.dataPosition();
    if (int64_t(header.size) > room) {
      *error = "damaged " + where + ": it claims " + std::to_string(header.size) +
               " bytes, its list and the file hold " + std::to_string(std::max<int64_t>(room, 0)) + " after its header";
      return false;
    }
    Chunk data(header.size);
    if (aviFileSeek(file, header.dataPosition(), SEEK_SET) != 0 ||
        (header.size > 0 && aviFileRead(file, data.data(), header.size) != int64_t(header.size))) {
      *error = "cannot read " + where;
      return false;
    }
    source->chunks.push_back(std::move(data));
    aviFileSeek(file, context->cursor, SEEK_SET);
  }
  if (context->errorFlags) {
    *error = "cannot read the chunk header at position " + std::to_string(context->cursor) + " of " + path +
             " (the file holds " + std::to_string(fileSize) + " bytes)";
    return false;
  }
  return true;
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
  const bool read =
      collectChunks(reader->context, reader->file, aviFileSize(reader->file), stream, source, path, error);
  aviin_close(reader);
  return read;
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
