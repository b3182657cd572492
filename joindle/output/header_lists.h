#pragma once
// The header list ("hdrl") of a media file: the main header, one stream list per stream (strh, strf, strd, strn
// and, for OpenDML output, the super index with room for a fixed number of parts) and the OpenDML list. The list
// is written once before the movie data with provisional values and again at the end with the final ones; its
// size depends only on the stream formats and the reserved index room, so the second write fits the first exactly.

#include "avi/odml_index.h"
#include "joindle/sources/source_stream.h"

#include <cstdint>
#include <vector>

namespace joindle {

// "AVIF_HASINDEX | AVIF_ISINTERLEAVED": the file has an idx1 and its streams are interleaved.
inline constexpr uint32_t kMainHeaderFlags = 0x110;

struct HeaderListInput {
  // The main header; its stream count is taken from `streams`.
  AviMainHeader main{};
  const std::vector<StreamDescription>* streams = nullptr;
  // One super index per stream when the output is OpenDML, else none.
  const std::vector<avi::SuperIndex>* superIndexes = nullptr;
  uint32_t superIndexCapacity = 0;
  uint32_t openDmlTotalFrames = 0;
};

// The whole "LIST" chunk, header included.
std::vector<uint8_t> buildHeaderList(const HeaderListInput& input);

}  // namespace joindle
