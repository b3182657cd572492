// nubra: the video decoder core (MPEG-4 Part 2 video, its H.263 short-header form, and the older codec-311
// generation), reached through one C-style entry:
//
//   int nubra::nubra(void* handle, int option, void* p1, void* p2);
//
// DEC_OPT_INIT takes the address of the caller's instance pointer as handle; every other option takes the
// instance itself. Results are the Dec* codes below; decode calls also return the VOL rejection code 4.
// The decoder runs on the caller's thread; instances are independent of each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nubra {

// Option codes of the entry.
enum DecOption : int {
  DEC_OPT_INIT = 11,
  DEC_OPT_RELEASE = 12,
  DEC_OPT_OUTPUT_FORMAT = 13,
  DEC_OPT_PARAMETER = 14,
  DEC_OPT_FRAME_STATS = 15,
  DEC_OPT_FRAME_INFO = 16,
  DEC_OPT_RESET = 17,
  DEC_OPT_VERSION = 18,
  DEC_OPT_SETTINGS = 19,
  DEC_OPT_CONVERT = 20,
  DEC_OPT_CONVERT_SWAPPED = 21,
  DEC_OPT_FRAME = 22,
};

// Results of the entry.
enum DecResult : int {
  DEC_OK = 0,
  DEC_OUT_OF_MEMORY = 1,
  DEC_BAD_FORMAT = 2,    // bad format, bad size or no picture
  DEC_BAD_ARGUMENT = 3,  // bad argument or unknown option
  DEC_UNSUPPORTED = 4,   // the stream uses a tool the decoder does not support (see the unsupported-tool bits)
};

// What DEC_OPT_VERSION returns.
inline constexpr int kDecoderVersion = 20021112;

// Bits of the unsupported-tool word (one bit is set at a time: the reason of the last rejection).
enum DecUnsupportedTool : int32_t {
  kUnsupportedShapeOrStaticSprite = 1,
  kUnsupportedStaticSpriteVop = 2,
  kUnsupportedNot8Bit = 4,
  kUnsupportedNewpred = 8,
  kUnsupportedScalability = 16,
  kUnsupportedReducedResolution = 32,
  kUnsupportedThreeWarpingPoints = 64,  // a warning only: such streams are decoded
};

using DecMallocFn = void* (*)(size_t size);
using DecFreeFn = void (*)(void* block);

// p1 of DEC_OPT_INIT; a null p1 acts like all fields zero.
struct DecInitParams {
  int32_t codecVersion;  // 311: the codec-311 generation; any other value MPEG-4 (1 is kept as 0, see the header)
  int32_t mode;          // 0: packed P+B chunks are reordered in one call; non-zero: one VOP per call
  int32_t logoEnable;    // non-zero: the built-in logo is blended into the output
  DecMallocFn mallocFn;  // null: the decoder's own aligned allocator
  DecFreeFn freeFn;      // used only together with mallocFn
};

// p1 of DEC_OPT_FRAME, DEC_OPT_FRAME_INFO and DEC_OPT_FRAME_STATS.
struct DecFrameParams {
  void* outputPicture;       // destination in the selected output format; null decodes without output
  const uint8_t* bitstream;  // the chunk
  uint32_t length;           // bytes of the chunk (0: nothing is done); on return the length of the buffer the
                             // bit reader last read (the chunk, or a VOP held from an earlier call)
  int32_t render;            // non-zero: the picture is written to outputPicture
  int32_t stride;            // output stride in pixels; 0: the picture width
  int32_t skipFlag;          // 1: decode nothing now and pass over short-header pictures until an intra one
};

// p1 of DEC_OPT_OUTPUT_FORMAT: the head of a bitmap information header. A width or height (either sign) above 2048
// is refused (DEC_BAD_FORMAT): no picture of the decoder is larger.
struct DecOutputFormat {
  uint32_t size;
  int32_t width;
  int32_t height;  // negative: top-down (RGB outputs)
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;  // a FourCC read as a little-endian 32-bit code, or 0 (RGB) / 3 (bit fields)
};

// Little-endian FourCC code, as DecOutputFormat::compression holds it.
constexpr uint32_t decFourcc(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}
inline constexpr uint32_t kCompressionRgb = 0;
inline constexpr uint32_t kCompressionBitFields = 3;

// The stream-header values a caller may read after any decode call (see nubraHeaderFields). Valid only while
// headerStatus is 0 (a VOL was accepted).
struct DecHeaderFields {
  int32_t headerStatus;   // 0 after an accepted VOL; 2 before any VOL; otherwise the VOL rejection code
  int32_t vopCodingType;  // of the last VOP: 0 I, 1 P, 2 B, 3 S
  int32_t vopCoded;
  int32_t interlaced;
  int32_t topFieldFirst;
  int32_t obmcDisable;
  int32_t spriteEnable;  // 0 none, 2 GMC
  int32_t inter4vBlocks;
  int32_t quarterSample;
  int32_t sadctDisable;
  int32_t dataPartitioned;
  int32_t reversibleVlc;
  int32_t scalability;
  int32_t aspectRatioInfo;
  int32_t parWidth;
  int32_t parHeight;
  int32_t encoderVersion;
  int32_t encoderBuild;
  int32_t quantType;
};

// p2 of DEC_OPT_FRAME_STATS (may be null). Filled on success; on failure only unsupportedTools.
struct DecFrameStats {
  const int32_t* macroblockMap;  // first inner entry of the macroblock-type map
  int32_t macroblockMapStride;   // entries per map row
  int32_t vopCodingType;
  int32_t bitsConsumed;
  int32_t pictureCounter;
  int32_t vopCoded;
  int32_t unsupportedTools;
  int32_t macroblockStats[3];  // zero when none were gathered
  int32_t lumaStride;          // padded strides of the decoder's pictures
  int32_t chromaStride;
};

// p2 of DEC_OPT_FRAME_INFO (may be null).
struct DecFrameInfo {
  int32_t width;
  int32_t height;
  int32_t timeIncrementResolution;
  int32_t encoderVersion;
  int32_t encoderBuild;
  int32_t packedBitstream;
};

// p1 of DEC_OPT_PARAMETER. Bit 31 of id asks for a read.
struct DecParameterRequest {
  uint32_t id;
};
inline constexpr uint32_t kDecParameterRead = 0x80000000u;

// Parameter ids of DEC_OPT_PARAMETER.
enum DecParameterId : uint32_t {
  kParamPostProcessingLevel = 0,
  kParamBrightness = 1,
  kParamContrast = 2,
  kParamSaturation = 3,
  kParamNoiseFilter = 4,
  kParamPostProcessingMask = 5,
  kParamDeblockingThresholds = 6,  // three words
};

// p2 of DEC_OPT_PARAMETER: one value, or three for the deblocking thresholds.
struct DecParameterValue {
  int32_t values[3];
};

// Sub-codes of DEC_OPT_SETTINGS (p1, an integer passed in the pointer): even codes store p2 (an integer in the
// pointer), odd codes write the value to *(int32_t*)p2.
enum DecSetting : int {
  kSetResidualEnabled = 0,
  kGetResidualEnabled = 1,
  kSetReferenceEnabledP = 2,
  kGetReferenceEnabledP = 3,
  kSetReferenceEnabledB = 4,
  kGetReferenceEnabledB = 5,
  kSetHighlightMacroblocks = 6,
  kGetHighlightMacroblocks = 7,
  kSetMarkPictures = 8,
  kGetMarkPictures = 9,
  kSetHookWord = 10,
};

// p1 of DEC_OPT_CONVERT and DEC_OPT_CONVERT_SWAPPED.
struct DecConvertParams {
  void* destination;
  const uint8_t* source;  // planar: width x height luma, then the two quarter-size chroma planes
  int32_t unused;
  int32_t enable;  // 0: the call returns 0 at once
  int32_t stride;  // 0: the picture width
};

// The entry.
int nubra(void* handle, int option, void* p1, void* p2);

// Internal accessor for callers inside the library set (the checker): copies the header fields of the last
// decode call. 0, or 3 for a null handle or output.
int nubraHeaderFields(const void* handle, DecHeaderFields* out);

}  // namespace nubra
