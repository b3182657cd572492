#include "tools/nubra_dec/video_source.h"

#include "avi/avi_reader.h"
#include "avi/avi_reader_state.h"
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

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

namespace {

// Reads a plain file that is open: AVI when it starts with "RIFF" (read again by the AVI reader, chunk by chunk),
// else whole as an elementary stream.
bool readOpenFile(int fd, const std::string& path, VideoSource* source, std::string* error) {
  const int64_t size = platform::sizeOfFile(fd);
  char magic[4] = {};
  if (size < 0 || platform::readFullyAt(fd, magic, sizeof magic, 0) < 0) {
    *error = "cannot read " + path;
    return false;
  }
  if (size >= 4 && std::memcmp(magic, "RIFF", 4) == 0) return readAviVideo(path, source, error);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  const int64_t got = platform::readFullyAt(fd, data.data(), data.size(), 0);
  if (got < 0) {
    *error = "cannot read " + path;
    return false;
  }
  data.resize(static_cast<size_t>(got));  // a file that shrank since its size was taken
  source->chunks = splitElementaryStream(data);
  return true;
}

}  // namespace

bool readVideoSource(const std::string& path, VideoSource* source, std::string* error) {
  // Only a plain file is read. The open never waits (a FIFO without a writer) and refuses a folder, a FIFO or a
  // device before anything is read from it (a device such as /dev/zero would never end).
  const platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  if (!fd.valid()) {
    const bool notPlain = errno == EISDIR || errno == EINVAL;
    *error = notPlain ? path + " is not a plain file" : "cannot open " + path;
    return false;
  }
  try {
    return readOpenFile(fd.get(), path, source, error);
  } catch (const std::bad_alloc&) {
    *error = "no memory to read " + path;
    return false;
  }
}

}  // namespace nubra::tools
