// One macroblock of an I-VOP (not data-partitioned).
#include "decoder/recon/block.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/macroblock_common.h"
#include "decoder/recon/macroblock_header.h"

namespace nubra::recon {

// Returns 1 only once all six blocks are decoded and the position has advanced. Stuffing and
// failures return 0 with the position left where it was.
int decodeMacroblocksI(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  bitstream::BitReader& r = *instance.reader;
  const int mcbpc = decodeMcbpcI(r);
  c.mcbpc = mcbpc;
  c.mbType = mcbpc & 7;
  c.cbpc = (mcbpc >> 4) & 3;
  c.mbTypeMap.at(c.mbX, c.mbY) = c.mbType;
  if (mcbpc == 7) return 0;  // stuffing
  // This bit is read before the check for an invalid code, so outside short-header pictures an
  // invalid code still consumes one bit.
  if (!c.shortVideoHeader) c.acPredFlag = int32_t(bitstream::readBit(r));
  if (mcbpc < 0) {
    // An invalid code: the map shows it until the macroblock decodes.
    c.mbTypeMap.at(c.mbX, c.mbY) = 7;
    return 0;
  }
  c.cbpy = decodeCbpy(r, true);
  if (c.cbpy < 0) return 0;
  // The four luma bits sit above the two chroma bits, and block b is tested at bit 5 - b. With
  // cbpy 9 and cbpc 2, cbp is 38 (100110), so blocks 0, 3 and 4 are coded.
  c.cbp = c.cbpy * 4 + c.cbpc;
  if (c.mbType == 4) applyDquant(r, c);
  if (c.vol.interlaced) decodeInterlacedInfo(r, c);
  if (c.packetNumber != 0) resetPredictors(c);
  prefetchDecodePictureAhead(instance);
  const IntraMacroblock blocks = intraMacroblockOf(c.decodePicture, c);
  for (int b = 0; b < 6; ++b) {
    if (!intraBlock(blocks, r, c, instance.reader->block, b, (c.cbp >> (5 - b)) & 1)) return 0;
  }
  c.quantiserMap.at(c.mbX, c.mbY) = int8_t(c.quantiser);
  if (decodingTheOutput(c)) callMacroblockHook(instance);
  advanceMacroblock(c);
  return 1;
}

}  // namespace nubra::recon
