/*
 * Turns variable-length codes into last, run and level events. The intra and inter decoders pass
 * their table to the inline decodeMpeg4Coefficient, which comes back here through
 * decodeMpeg4Escape when it meets the escape code; the short-header and reversible decoders do
 * their own lookup and read a fixed-length escape. Between calls nothing is kept but the reader's
 * position, and the bits of an unknown code stay unread.
 */
#include "decoder/recon/coefficients.h"

namespace nubra::recon {

namespace {

using bitstream::BitReader;

void invalid(CoefficientEvent& event) { event = {-1, -1, -1}; }

int applySign(BitReader& reader, int level) { return bitstream::readBit(reader) ? -level : level; }

// Looks up one code; false for bits that start no code and for the escape code where it may not occur.
bool lookUp(const tables::CoefficientTable& table, BitReader& reader, tables::CoefficientCode& code) {
  // Peeking does not move the reader, so a failed lookup consumes nothing; the sign bit or escape
  // fields are next once the code is skipped.
  code = table.codes[bitstream::peekBits(reader, tables::CoefficientTable::kLookBits)];
  if (code.length == 0) return false;
  bitstream::skipBits(reader, code.length);
  return true;
}

}  // namespace

int decodeMpeg4EscapeBits(const tables::CoefficientTable& table, std::uint32_t bits, CoefficientEvent& event) {
  // The field of `width` bits that starts `offset` bits into `bits`.
  const auto field = [bits](int offset, int width) { return static_cast<int>((bits << offset) >> (32 - width)); };
  const int form = field(0, 2);
  if (form == 3) {  // type 3: everything written out (the markers after the run and the level not tested)
    event.last = field(2, 1);
    event.run = field(3, 6);
    const int level = field(10, 12);
    // The 12 bits are two's complement: 0xFFF is 4095 - 4096 = -1.
    event.level = level - ((level & 0x800) ? 4096 : 0);
    return 23;
  }
  // A first bit of 0 alone selects the level escape, so its second code starts one bit earlier
  // than that of the run escape.
  const bool runEscape = form == 2;
  const int taken = runEscape ? 2 : 1;
  const tables::CoefficientCode& code =
      table.codes[static_cast<std::size_t>(field(taken, tables::CoefficientTable::kLookBits))];
  if (code.length == 0) {
    invalid(event);
    return taken;
  }
  if (code.escape) {
    invalid(event);
    return taken + code.length;
  }
  int run = code.run;
  int level = code.level;
  if (runEscape) {
    // Runs up to rmax have codes of their own, so the escape continues just above them: with an
    // rmax of 10, a coded run of 2 means 13. The index is the coded level, before any sign.
    run += table.rmax[code.last][code.level] + 1;
  } else {
    level += table.lmax[code.last][code.run];
  }
  event = {code.last, run, field(taken + code.length, 1) ? -level : level};
  return taken + code.length + 1;
}

void decodeMpeg4Escape(const tables::CoefficientTable& table, CoefficientEvent& event, BitReader& reader) {
  // The event is filled in while the argument is evaluated, from peeked bits; only then does the
  // reader move, by the returned count.
  bitstream::skipBits(reader, decodeMpeg4EscapeBits(table, bitstream::peekBits(reader, 32), event));
}

namespace {

void decodeReversible(const tables::ReversibleTable& table, CoefficientEvent& event, BitReader& reader) {
  const tables::CoefficientCode& code = table.codes[bitstream::peekBits(reader, tables::ReversibleTable::kLookBits)];
  if (code.length == 0) return invalid(event);
  bitstream::skipBits(reader, code.length);
  if (!code.escape) {
    event = {code.last, code.run, applySign(reader, code.level)};
    return;
  }
  bitstream::skipBits(reader, 1);
  event.last = static_cast<std::int32_t>(bitstream::readBit(reader));
  event.run = static_cast<std::int32_t>(bitstream::readBits(reader, 6));
  bitstream::skipBits(reader, 1);  // marker
  const int level = static_cast<int>(bitstream::readBits(reader, 11));
  bitstream::skipBits(reader, 1);  // marker
  // Unlike the other escapes, the level is a magnitude here, and any nonzero value in the closing
  // five bits makes it negative.
  event.level = bitstream::readBits(reader, 5) != 0 ? -level : level;
}

}  // namespace

void decodeCoefIntra(CoefficientEvent& event, BitReader& reader) {
  decodeMpeg4Coefficient(tables::intraCoefficients(), event, reader);
}

void decodeCoefInter(CoefficientEvent& event, BitReader& reader) {
  decodeMpeg4Coefficient(tables::interCoefficients(), event, reader);
}

void decodeCoefShortHeader(CoefficientEvent& event, BitReader& reader) {
  tables::CoefficientCode code;
  if (!lookUp(tables::interCoefficients(), reader, code)) return invalid(event);
  if (!code.escape) {
    event = {code.last, code.run, applySign(reader, code.level)};
    return;
  }
  event.last = static_cast<std::int32_t>(bitstream::readBit(reader));
  event.run = static_cast<std::int32_t>(bitstream::readBits(reader, 6));
  const int level = static_cast<int>(bitstream::readBits(reader, 8));
  // Eight-bit two's complement: 255 gives -1 and 128 gives -128.
  event.level = level > 127 ? level - 256 : level;
}

void decodeCoefRvlcIntra(CoefficientEvent& event, BitReader& reader) {
  decodeReversible(tables::reversibleIntraCoefficients(), event, reader);
}

void decodeCoefRvlcInter(CoefficientEvent& event, BitReader& reader) {
  decodeReversible(tables::reversibleInterCoefficients(), event, reader);
}

}  // namespace nubra::recon
