#pragma once
// The codecs of the header chunks of AVI files, used by every reader and writer of them: the main header
// ("avih"), the stream header ("strh"), and the chunks of a header list built in memory (stream format, stream
// data, stream name, the OpenDML list).

#include "avi/avi_records.h"
#include "avi/chunk_builder.h"

#include <cstddef>
#include <cstdint>

namespace avi {

inline constexpr uint32_t kMainHeaderSize = 56;
inline constexpr uint32_t kStreamHeaderSize = 56;
// A stream header of this size or more has its fields up to the sample size; the frame rectangle follows.
inline constexpr uint32_t kShortStreamHeaderSize = 48;
// The "dmlh" chunk's data: the total frame count and reserved zeros. Our subtitle-stream writer has always written
// 244 bytes, the muxing library 248; both stay as they are.
inline constexpr uint32_t kOpenDmlHeaderSize = 244;
inline constexpr uint32_t kMuxedOpenDmlHeaderSize = 248;

// The fourteen values of a main header from its 56 bytes.
AviMainHeader decodeMainHeader(const uint8_t* bytes);
void encodeMainHeader(const AviMainHeader& header, uint8_t out[kMainHeaderSize]);

// A stream header from `size` bytes (at least kShortStreamHeaderSize); the frame rectangle stays zero unless all
// 56 bytes are there.
AviStreamHeader decodeStreamHeader(const uint8_t* bytes, size_t size);
void encodeStreamHeader(const AviStreamHeader& header, uint8_t out[kStreamHeaderSize]);

// "avih" and "strh" chunks with their headers.
void appendMainHeaderChunk(ChunkBuilder& builder, const AviMainHeader& header);
void appendStreamHeaderChunk(ChunkBuilder& builder, const AviStreamHeader& header);
// A chunk of the given id ("strf", "strd", "strn", ...) holding the bytes as they are.
void appendDataChunk(ChunkBuilder& builder, std::string_view id, const uint8_t* data, size_t size);
// LIST "odml" holding a "dmlh" chunk of `headerSize` bytes: the total frame count, then zeros.
void appendOpenDmlList(ChunkBuilder& builder, uint32_t totalFrames, uint32_t headerSize);

}  // namespace avi
