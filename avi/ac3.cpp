/*
 * Decodes the start of an AC-3 frame into an Ac3Header by walking its bits with a cursor. The raw
 * fields are read first, then the channel count, sample rate, bit rate and frame size are looked
 * up from them in constant tables. Each read begins where the last one ended, so the order and
 * width of the reads must follow the bit stream exactly.
 */
#include "avi/ac3.h"

namespace {

struct FrameSizeRow {
  int bitrate;   // kbit/s
  int words[3];  // 16-bit words at 48, 44.1 and 32 kHz (the fscod order)
};

// The frame-size table of the AC-3 standard by frmsizecod; odd codes at 44.1 kHz hold one more word.
constexpr FrameSizeRow kFrameSizes[38] = {
    {32, {64, 69, 96}},        {32, {64, 70, 96}},        {40, {80, 87, 120}},       {40, {80, 88, 120}},
    {48, {96, 104, 144}},      {48, {96, 105, 144}},      {56, {112, 121, 168}},     {56, {112, 122, 168}},
    {64, {128, 139, 192}},     {64, {128, 140, 192}},     {80, {160, 174, 240}},     {80, {160, 175, 240}},
    {96, {192, 208, 288}},     {96, {192, 209, 288}},     {112, {224, 243, 336}},    {112, {224, 244, 336}},
    {128, {256, 278, 384}},    {128, {256, 279, 384}},    {160, {320, 348, 480}},    {160, {320, 349, 480}},
    {192, {384, 417, 576}},    {192, {384, 418, 576}},    {224, {448, 487, 672}},    {224, {448, 488, 672}},
    {256, {512, 557, 768}},    {256, {512, 558, 768}},    {320, {640, 696, 960}},    {320, {640, 697, 960}},
    {384, {768, 835, 1152}},   {384, {768, 836, 1152}},   {448, {896, 975, 1344}},   {448, {896, 976, 1344}},
    {512, {1024, 1114, 1536}}, {512, {1024, 1115, 1536}}, {576, {1152, 1253, 1728}}, {576, {1152, 1254, 1728}},
    {640, {1280, 1393, 1920}}, {640, {1280, 1394, 1920}},
};

constexpr int kSampleRates[4] = {48000, 44100, 32000, -1};
constexpr int kFullBandwidthChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};

// Reads bits most significant first from a byte array.
class BitCursor {
 public:
  // No length is kept, so the caller answers for the bytes. The longest path through
  // parseAc3Header, acmod 7, takes 51 + 4 + 1 = 56 bits, exactly 7 bytes.
  explicit BitCursor(const uint8_t* bytes) : bytes_(bytes) {}
  int read(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++position_) {
      value = (value << 1) | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1);
    }
    return value;
  }

 private:
  const uint8_t* bytes_;
  int position_ = 0;
};

}  // namespace

int parseAc3Header(const uint8_t* bytes, Ac3Header& header) {
  BitCursor bits(bytes);
  if (bits.read(16) != 0x0B77) return kAc3NoSync;
  header.crc1 = bits.read(16);
  // A fifth byte of 0x5E splits into fscod 1 and frmsizecod 30, which the tables turn into 44100
  // Hz, 448 kbit/s and 975 words.
  header.fscod = bits.read(2);
  header.frmsizecod = bits.read(6);
  header.bsid = bits.read(5);
  header.bsmod = bits.read(3);
  header.acmod = bits.read(3);
  // The mixing levels that sit between acmod and lfeon exist only for some channel layouts.
  if ((header.acmod & 1) != 0 && header.acmod != 1) bits.read(2);
  if ((header.acmod & 4) != 0) bits.read(2);
  if (header.acmod == 2) bits.read(2);
  header.lfeOn = bits.read(1);

  // Three bits cannot exceed 7 nor two bits 3, so these look-ups need no range check.
  header.channels = kFullBandwidthChannels[header.acmod];
  header.sampleRate = kSampleRates[header.fscod];
  // Six bits reach 63 but the table ends at 37, so this test must precede the look-ups.
  if (header.frmsizecod >= 38) return kAc3HeaderInvalid;
  header.bitrate = kFrameSizes[header.frmsizecod].bitrate;
  // Code 3 has no column in words; indexing with it would read past the row.
  if (header.fscod != 3) header.frameSizeWords = kFrameSizes[header.frmsizecod].words[header.fscod];
  header.frameLength = header.frameSizeWords * 2.0;
  if (header.bsid > 10 || header.fscod == 3) return kAc3HeaderInvalid;
  return kAc3HeaderValid;
}
