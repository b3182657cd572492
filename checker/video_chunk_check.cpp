/*
 * Examines one video chunk for its VOP pattern, B-VOP packing and coding tools. The byte scan
 * supplies the pattern, then the decoder parses the headers, which can turn the pattern into "not
 * coded". Packing is judged across chunks through the findings kept in the state, so chunks must
 * be passed in stream order.
 */
#include "checker/video_chunk_check.h"

#include "checker/start_codes.h"

namespace vettle {
namespace {

// Reads the stored headers, so it must run after they are updated. OBMC is the one field with
// inverted sense: 0 means present.
void reportTools(const CheckState& state, int32_t stream) {
  const HeaderFields& h = state.headers;
  const int c = state.chunkCounter;
  const Report& r = state.report;
  if (h.obmcDisable == 0) r.errorLine("E (c=%d, t=%d): MPEG-4 feature OBMC present.\n", c, stream);
  if (h.spriteEnable != 0) r.errorLine("E (c=%d, t=%d): MPEG-4 feature GMC present.\n", c, stream);
  if (h.inter4vBlocks != 0) r.errorLine("E (c=%d, t=%d): MPEG-4 feature 4MV present.\n", c, stream);
  if (h.quarterSample != 0) r.errorLine("E (c=%d, t=%d): MPEG-4 feature QPEL present.\n", c, stream);
  if (h.dataPartitioned != 0) r.errorLine("E (c=%d, t=%d): MPEG-4 feature DPART present.\n", c, stream);
  if (h.reversibleVlc != 0) r.errorLine("E (c=%d, t=%d): MPEG-4 feature RVLC present.\n", c, stream);
}

}  // namespace

void checkVideoChunk(CheckState& state, int32_t stream, const uint8_t* chunk, uint32_t size) {
  VideoFindings& f = state.findings;
  const int c = state.chunkCounter;
  const Report& r = state.report;

  int32_t pattern = scanVopTypes(chunk, size);
  if (pattern == kPatternB || pattern == kPatternPackedPB) f.bVopSeen = true;

  // Without a decoder the result is 3 and gets reported. A nonzero result does not end the check
  // by itself; the header status below decides that.
  const int result = state.decoder ? state.decoder->parseFrame(chunk, size, state.video.width) : 3;
  if (result != 0) r.errorLine("E (c=%d, t=%d): nubra(DEC_OPT_FRAME) returned %d.\n", c, stream, result);

  if (state.fourccClass.value != 0 && state.fourccClass.value != 1) {
    f.previousPattern = pattern;
    return;
  }
  const HeaderFields fields = state.decoder ? state.decoder->headerFields() : HeaderFields{};
  // Default-made fields have status 2, so a run without a decoder also leaves here, with the
  // previous pattern unchanged.
  if (fields.headerStatus != 0) return;
  const int32_t topFieldFirst = state.headers.topFieldFirst;
  state.headers = fields;
  // A progressive frame keeps the field order last seen on an interlaced one.
  if (!fields.interlaced) state.headers.topFieldFirst = topFieldFirst;

  if (fields.vopCoded == 0) {
    pattern = kPatternNotCoded;
  } else if (pattern == kPatternPackedPB) {
    // A packed chunk opens a group that a not-coded chunk must close. [PB] [NC] passes, a lone B
    // with no group open is error 1, and [PB] [P] is error 2 with the group still open.
    f.packedPending = true;
  } else if (pattern == kPatternOther) {
    f.unknownChunk = true;
    r.errorLine("E (c=%d, t=%d): unknown video chunk found\n", c, stream);
  } else if (pattern == kPatternB && !f.packedPending) {
    f.packingError = 1;
    r.errorLine("E (c=%d, t=%d): MPEG-4 B VOP: chunk packing incorrect.\n", c, stream);
  }

  if (f.packedPending) {
    if (pattern == kPatternNotCoded) {
      f.packedPending = false;
    } else if (pattern != kPatternB && pattern != kPatternPackedPB) {
      f.packingError = 2;
      r.errorLine("E (c=%d, t=%d): MPEG-4 B VOP: chunk packing incorrect, [PB] [??] [NC].\n", c, stream);
    }
  }
  // The pending test above accepts a second packed chunk, so this repeat needs its own check.
  if (f.previousPattern == kPatternPackedPB && pattern == kPatternPackedPB) {
    f.packingError = 3;
    r.errorLine("E (c=%d, t=%d): MPEG-4 B VOP: chunk packing incorrect, [PB] [PB].\n", c, stream);
  }

  if (fields.vopCodingType == kPatternB) {
    f.bVopSeen = true;
    // The flag stays set through a run of B-VOPs, so three in a row are reported twice.
    if (f.previousWasB) {
      f.multipleB = true;
      r.errorLine("E (c=%d, t=%d): MPEG-4 multiple B_VOPS present.\n", c, stream);
    } else {
      f.previousWasB = true;
    }
  } else {
    f.previousWasB = false;
  }

  reportTools(state, stream);
  // Must come last, since the repeat check above compares with the chunk before this one.
  f.previousPattern = pattern;
}

}  // namespace vettle
