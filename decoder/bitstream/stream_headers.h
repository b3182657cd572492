// The stream headers in front of the first VOP of a chunk: visual object sequence, visual object, user data,
// video object layer (VOL) and group of VOPs. What is kept goes into the core; rejected VOLs say why in the
// core's unsupported-tool bits.
#pragma once

#include "decoder/decoder_instance.h"

namespace nubra::bitstream {

// Results of parseVolHeader besides 0 (parsed) and the rejection codes 2 and 4.
inline constexpr int kVolAbsent = -1;         // no VOL start code here
inline constexpr int kVolOtherStartCode = 1;  // a 00 00 01 Bx start code stands where the VOL was expected

// Visual object sequence header and the user data right after it. Always 1.
int parseVisualObjectSequence(BitReader& r, DecoderCore& core, bool headersOnly);
// Visual object header: 1 when one was parsed, else 0. The caller aligns and parses the user data that follows.
int parseVisualObject(BitReader& r, DecoderCore& core);
// Every user-data block (00 00 01 B2) that follows directly.
void parseUserDataBlocks(BitReader& r, DecoderCore& core, bool headersOnly);
// One user-data block, the start code at the reader.
void parseUserData(BitReader& r, DecoderCore& core, bool headersOnly);
// The user-data text conventions (brand word, version, build, "p" and "m"), applied to a collected text.
void applyUserDataText(DecoderCore& core, const char* text);
// VOL: 0 parsed; kVolAbsent; kVolOtherStartCode; 2 a zero width or height; 4 rejected (unsupported tool). The
// VOL is always read whole, whatever headersOnly says, so that every later chunk sees the right tool flags.
int parseVolHeader(BitReader& r, DecoderCore& core, bool headersOnly);
void parseComplexityEstimationHeader(BitReader& r, DecoderCore& core);
// GOV header when one is here. Always 0.
int parseGovHeader(BitReader& r, DecoderCore& core);

}  // namespace nubra::bitstream
