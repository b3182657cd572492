/*
 * Decodes the variable-length codes of a macroblock header, and the quantiser change and
 * interlaced fields that go with them. Each code is found by peeking a fixed number of bits,
 * indexing a table built at compile time, and skipping only the length of the matched code. A
 * pattern that starts no code returns -1 and consumes nothing. The interlaced fields depend on
 * earlier results: mbType and cbp, and in GMC VOPs mcsel, must already be set for this macroblock.
 */
#include "decoder/recon/macroblock_header.h"

#include "decoder/bitstream/vop_header.h"

#include <array>
#include <cstdint>

namespace nubra::recon {

namespace {

// The bits are a string of '0' and '1' characters, first bit of the stream first.
struct Code {
  const char* bits;
  int value;
};

// A lookup on `Bits` bits: value and length per pattern; length 0 where no code starts.
template <int Bits>
struct Lookup {
  std::array<int16_t, 1 << Bits> value{};
  std::array<uint8_t, 1 << Bits> length{};
};

// Fills every pattern that begins with a code, so one read resolves it whatever bits follow. In a
// 9-bit table "0011" has prefix 3 and span 32, and fills entries 96 to 127 with length 4. No code
// may be longer than Bits or be the start of another, or the entries would overwrite each other.
template <int Bits, size_t N>
constexpr Lookup<Bits> buildLookup(const Code (&codes)[N]) {
  Lookup<Bits> table{};
  for (const Code& code : codes) {
    int length = 0, prefix = 0;
    for (const char* p = code.bits; *p; ++p, ++length) prefix = prefix * 2 + (*p - '0');
    const int span = 1 << (Bits - length);
    for (int k = 0; k < span; ++k) {
      table.value[size_t((prefix << (Bits - length)) + k)] = int16_t(code.value);
      table.length[size_t((prefix << (Bits - length)) + k)] = uint8_t(length);
    }
  }
  return table;
}

// Table B-6 (value cbpc * 16 + mb_type); the stuffing code gives 7.
constexpr Code kMcbpcI[] = {{"1", 3},       {"001", 19},    {"010", 35},    {"011", 51},     {"0001", 4},
                            {"000001", 20}, {"000010", 36}, {"000011", 52}, {"000000001", 7}};
// Table B-7; the stuffing code gives 255.
constexpr Code kMcbpcP[] = {
    {"1", 0},          {"0011", 16},      {"0010", 32},      {"000101", 48},  {"011", 1},      {"0000111", 17},
    {"0000110", 33},   {"000000101", 49}, {"010", 2},        {"0000101", 18}, {"0000100", 34}, {"00000101", 50},
    {"00011", 3},      {"00000100", 19},  {"00000011", 35},  {"0000011", 51}, {"000100", 4},   {"000000100", 20},
    {"000000011", 36}, {"000000010", 52}, {"000000001", 255}};
// Table B-8, intra values.
constexpr Code kCbpy[] = {{"000010", 6}, {"000011", 9}, {"00010", 8}, {"00011", 4}, {"00100", 2}, {"00101", 1},
                          {"0011", 0},   {"0100", 12},  {"0101", 10}, {"0110", 14}, {"0111", 5},  {"1000", 13},
                          {"1001", 3},   {"1010", 11},  {"1011", 7},  {"11", 15}};

// The index width is the length of the longest code: nine bits for both MCBPC tables, six for
// CBPY. The two stuffing values, 7 and 255, both have 7 in their low three bits, so a caller can
// recognise either by mb_type 7.
constexpr Lookup<9> kMcbpcILookup = buildLookup<9>(kMcbpcI);
constexpr Lookup<9> kMcbpcPLookup = buildLookup<9>(kMcbpcP);
constexpr Lookup<6> kCbpyLookup = buildLookup<6>(kCbpy);

int decodeFrom(bitstream::BitReader& r, const Lookup<9>& table) {
  const uint32_t bits = bitstream::peekBits(r, 9);
  const int length = table.length[bits];
  if (length == 0) return -1;
  bitstream::skipBits(r, length);
  return table.value[bits];
}

}  // namespace

int decodeMcbpcI(bitstream::BitReader& r) { return decodeFrom(r, kMcbpcILookup); }

int decodeMcbpcP(bitstream::BitReader& r) { return decodeFrom(r, kMcbpcPLookup); }

int decodeCbpy(bitstream::BitReader& r, bool intra) {
  const uint32_t bits = bitstream::peekBits(r, 6);
  const int length = kCbpyLookup.length[bits];
  if (length == 0) return -1;
  bitstream::skipBits(r, length);
  const int value = kCbpyLookup.value[bits];
  // Inter macroblocks use the same codes with the four luma bits inverted: "11" means 15 (all
  // blocks coded) for intra and 0 (none) for inter.
  return intra ? value : 15 - value;
}

void applyDquant(bitstream::BitReader& r, DecoderCore& core) {
  static constexpr int kDquant[4] = {-1, -2, 1, 2};
  core.dquant = kDquant[bitstream::readBits(r, 2)];
  // The change is relative to the running quantiser: at 10, code 01 gives 8. The result stays in
  // force for the following macroblocks until something changes it again.
  core.quantiser = bitstream::clampQuantiser(core.quantiser + core.dquant);
  // The intra DC choice depends on the quantiser, so it is renewed after the change; short-header
  // pictures leave it as it was.
  if (!core.shortVideoHeader) core.useIntraDcVlc = bitstream::useIntraDcVlcRule(core.quantiser, core.intraDcVlcThr);
}

void decodeInterlacedInfo(bitstream::BitReader& r, DecoderCore& core) {
  const bool intra = core.mbType == 3 || core.mbType == 4;
  // An inter macroblock without coded blocks has no residual to lay out, so no bit is read and the
  // frame layout is set. This bit precedes the field prediction bit in the stream.
  core.dctType = (intra || core.cbp != 0) ? int32_t(bitstream::readBit(r)) : 0;
  const bool inter16 = core.mbType == 0 || core.mbType == 1;
  const bool gmcVop = core.vopCodingType == 3 && core.vol.spriteEnable == 2;
  // Only macroblocks with a single vector can carry the flag, and in a GMC VOP only those not
  // predicted by the warp.
  const bool readField = inter16 && (core.vopCodingType == 1 || (gmcVop && core.mcsel == 0));
  core.fieldPrediction = readField ? int32_t(bitstream::readBit(r)) : 0;
  if (core.fieldPrediction) {
    core.forwardTopFieldRef = int32_t(bitstream::readBit(r));
    core.forwardBottomFieldRef = int32_t(bitstream::readBit(r));
    // Kept for later B-VOPs, whose direct macroblocks take their forward field references from the
    // co-located entry. The entry is written only under field prediction, so it means something
    // only together with that flag.
    if (core.fieldRefMap && core.mbNumber >= 0 && core.mbX < core.mapColumns && core.mbY < core.mapRows) {
      uint8_t* entry = core.fieldRefMap + 2 * (size_t(core.mbY) * core.mapColumns + core.mbX);
      entry[0] = uint8_t(core.forwardTopFieldRef);
      entry[1] = uint8_t(core.forwardBottomFieldRef);
    }
  }
}

}  // namespace nubra::recon
