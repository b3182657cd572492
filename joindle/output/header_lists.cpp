/*
 * Assembles the RIFF header list in memory, from the main header down to one list per stream, and
 * hands the builder's bytes to the caller. A null super index pointer selects the plain layout,
 * which has neither super indexes nor the OpenDML list.
 */
#include "joindle/output/header_lists.h"

#include "avi/chunk_builder.h"
#include "avi/header_chunks.h"

namespace joindle {

std::vector<uint8_t> buildHeaderList(const HeaderListInput& input) {
  const std::vector<StreamDescription>& streams = *input.streams;
  avi::ChunkBuilder b;
  const size_t hdrl = b.openList("hdrl");

  AviMainHeader main = input.main;
  main.streams = static_cast<uint32_t>(streams.size());
  avi::appendMainHeaderChunk(b, main);

  for (size_t i = 0; i < streams.size(); ++i) {
    const StreamDescription& stream = streams[i];
    const size_t strl = b.openList("strl");
    avi::appendStreamHeaderChunk(b, stream.header);
    avi::appendDataChunk(b, "strf", stream.format.data(), stream.format.size());
    if (!stream.extraData.empty()) avi::appendDataChunk(b, "strd", stream.extraData.data(), stream.extraData.size());
    if (!stream.name.empty()) avi::appendDataChunk(b, "strn", stream.name.data(), stream.name.size());
    // The super indexes are looked up by stream number, so the vector needs an entry for each
    // stream in the list.
    if (input.superIndexes != nullptr) {
      avi::appendSuperIndexChunk(b, (*input.superIndexes)[i], input.superIndexCapacity);
    }
    b.closeChunk(strl);
  }

  if (input.superIndexes != nullptr) {
    avi::appendOpenDmlList(b, input.openDmlTotalFrames, avi::kMuxedOpenDmlHeaderSize);
  }
  b.closeChunk(hdrl);
  return std::move(b.bytes());
}

}  // namespace joindle
