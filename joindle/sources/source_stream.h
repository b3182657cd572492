#pragma once
// What every source of the muxing library hands over: the description of one stream (the fields of its "strh",
// the bytes of its "strf", "strd" and "strn") and a cursor over its chunks in stream order. Cursors only locate
// chunks; the interleaver reads their bytes when it copies them.

#include "avi/avi_records.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace joindle {

enum class StreamKind { Video, Audio, Subtitle };

struct StreamDescription {
  StreamKind kind = StreamKind::Video;
  AviStreamHeader header{};        // the "strh" fields
  std::vector<uint8_t> format;     // "strf" data
  std::vector<uint8_t> extraData;  // "strd" data, video only; empty when the source has none
  std::vector<uint8_t> name;       // "strn" data; empty when the source has none
};

// One chunk of a source stream.
struct SourceChunk {
  uint64_t dataPosition = 0;  // file position of the data
  uint32_t size = 0;
  bool keyFrame = true;
  // True when an AVI chunk header precedes the data (it is checked against the stream when the chunk is copied);
  // false for frames of elementary streams.
  bool hasHeader = true;
  // The id the index gives the chunk; the chunk's own header must name the same stream and kind.
  uint32_t id = 0;
  // The source's two-letter chunk kind ("dc", "db", "wb", "sb"); kept for video so that "db" stays "db".
  std::array<char, 2> suffix{'d', 'c'};
};

class ChunkCursor {
 public:
  virtual ~ChunkCursor() = default;
  // True with the next chunk, false at the end. Throws JoindleError on a damaged index or file.
  virtual bool next(SourceChunk& chunk) = 0;
};

// An opened source stream: its description, the file its chunks are in, and a way to walk them (as often as
// needed: the muxer counts the video chunks of every join group before it copies anything).
class SourceStream {
 public:
  virtual ~SourceStream() = default;
  virtual const StreamDescription& description() const = 0;
  virtual const std::string& path() const = 0;
  // A descriptor of the source file for the chunk copies, owned by the stream.
  virtual int fd() const = 0;
  // Where the stream's data end in the source file (an AVI file's size, the end of an elementary stream's frames):
  // no chunk may reach past it.
  virtual uint64_t dataEnd() const = 0;
  // `count` bytes at `position` of the source file, read in large blocks shared by the streams of one file; valid
  // until the next read of any stream of the file. Throws JoindleError when the file does not hold them.
  virtual const uint8_t* read(uint64_t position, size_t count) const = 0;
  virtual std::unique_ptr<ChunkCursor> chunks() const = 0;
  // Seconds of an audio chunk of `size` bytes.
  virtual double audioChunkSeconds(uint32_t size) const = 0;
  // Elementary streams learn their totals only while they are framed: this brings the format up to date once
  // every chunk has been copied. Streams copied from AVI files keep their headers as they are.
  virtual void updateFormat(StreamDescription& /*description*/, uint64_t /*chunks*/, uint64_t /*bytes*/,
                            uint32_t /*largestChunk*/) const {}
};

}  // namespace joindle
