// The decoder's per-instance state: the instance (the handle the caller holds), its core record of every parsed
// header field and per-picture state, and the picture records. Every layer of the decoder (parsing,
// reconstruction, kernels, post-processing) reads and writes these records; the comments say which layer owns a
// field. All records are trivially copyable and start zeroed; the instance's allocator makes them.
#pragma once

#include "decoder/bitstream/bit_reader.h"
#include "decoder/dsp/kernel_table.h"
#include "decoder/nubra.h"
#include "decoder/recon/bvop_prediction.h"
#include "decoder/recon/mc_p.h"

#include <cstdint>
#include <new>

namespace nubra {

struct DecoderInstance;

// The records of the layers that keep per-instance state of their own (post/post_state.h, c311/picture_state.h).
namespace post {
struct PostState;
}
namespace c311 {
struct PictureState;
}

// Three plane pointers of one picture: Y, U (Cb), V (Cr).
struct PicturePlanes {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
};

// A motion vector in half- or quarter-sample units, x first.
struct MotionVector {
  int16_t x;
  int16_t y;
};

// The caller's colour adjustment, also as four equal 16-bit lanes for the vector converters.
struct ColorAdjust {
  int16_t brightness4[4];
  int16_t contrast4[4];
  int16_t saturation4[4];
  int32_t brightness;  // -127..127, 0 neutral
  int32_t contrast;    // 1/256 units, 256 neutral
  int32_t saturation;  // 1/256 units, 256 neutral
};

// The output formats DEC_OPT_OUTPUT_FORMAT accepts.
enum class OutputFormatKind : int32_t {
  None = 0,  // nothing selected: the no-op converter
  I420,      // also "IYUV"
  Yv12,
  Yuy2,
  Uyvy,
  Rgb555,
  Rgb565,
  Rgb24,
  Rgb32,  // also "ARGB"
  Abgr24,
  Abgr32,
  User,
};

// Warp parameters of global motion compensation (luma and chroma), read by the GMC kernels.
struct GmcLumaParams {
  int32_t offsetX, offsetY;
  int16_t a, b, c, d;
  int32_t roundX, roundY;
  int32_t shift;
};
struct GmcChromaParams {
  int32_t addX, addY;
  int16_t a, b, c, d;
  int32_t shift;
};

// Complexity-estimation flags of the VOL (define_vop_complexity_estimation_header).
struct ComplexityEstimation {
  int32_t estimationMethod;
  int32_t shapeDisable, opaque, transparent, intraCae, interCae, noUpdate, upsampling;
  int32_t textureSet1Disable, intraBlocks, interBlocks, inter4vBlocks, notCodedBlocks;
  int32_t textureSet2Disable, dctCoefs, dctLines, vlcSymbols, vlcBits;
  int32_t motionCompensationDisable, apm, npm, interpolateMcQ, forwBackMcQ, halfpel2, halfpel4;
  int32_t version2Disable, sadct, quarterpel;
};

// The fields of the video object layer header, each with the meaning of the syntax element of that name.
struct VolFields {
  int32_t videoObjectLayerId;
  int32_t randomAccessibleVol;
  int32_t videoObjectTypeIndication;
  int32_t isObjectLayerIdentifier;
  int32_t verid;     // video_object_layer_verid (1 when not given)
  int32_t priority;  // video_object_layer_priority (1 when not given)
  int32_t aspectRatioInfo;
  int32_t parWidth, parHeight;
  int32_t volControlParameters;
  int32_t chromaFormat;
  int32_t lowDelay;
  int32_t vbvParameters;
  int32_t firstHalfBitRate, latterHalfBitRate;
  int32_t firstHalfVbvBufferSize, latterHalfVbvBufferSize;
  int32_t firstHalfVbvOccupancy, latterHalfVbvOccupancy;
  int32_t shape;                    // video_object_layer_shape: 0 rectangular
  int32_t timeIncrementResolution;  // vop_time_increment_resolution
  int32_t fixedVopRate;
  int32_t fixedVopTimeIncrement;
  int32_t width, height;  // video_object_layer_width/height
  int32_t interlaced;
  int32_t obmcDisable;
  int32_t spriteEnable;  // 0 none, 1 static, 2 GMC
  int32_t spriteWarpingPoints;
  int32_t spriteWarpingAccuracy;
  int32_t spriteBrightnessChange;
  int32_t lowLatencySpriteEnable;
  int32_t sadctDisable;
  int32_t not8Bit;
  int32_t quantPrecision;
  int32_t bitsPerPixel;
  int32_t quantType;  // 1: MPEG quantisation with the matrices
  int32_t loadIntraQuantMat;
  int32_t loadNonintraQuantMat;
  int32_t quarterSample;
  int32_t complexityEstimationDisable;
  int32_t resyncMarkerDisable;
  int32_t dataPartitioned;
  int32_t reversibleVlc;
  int32_t newpredEnable;
  int32_t requestedUpstreamMessageType;
  int32_t newpredSegmentType;
  int32_t reducedResolutionVopEnable;
  int32_t scalability;
  int32_t intraQuantMatrix[64];     // raster order
  int32_t nonintraQuantMatrix[64];  // raster order
  ComplexityEstimation complexity;
};

// Hooks of the later layers. Each is installed per VOP or per picture by the layer that owns it.
using MacroblockHook = void (*)(DecoderInstance& instance, int mbX, int mbY);
using PictureHook = void (*)(DecoderInstance& instance, uint8_t* dest, int destStride);
using MacroblockOutput = void (*)(DecoderInstance& instance, const PicturePlanes& picture, uint8_t* dest,
                                  int destStride, int mbX, int mbY);
using PictureConverter = void (*)(const uint8_t* y, int yStride, const uint8_t* u, const uint8_t* v, int uvStride,
                                  uint8_t* dest, int width, int height, int destStride, const ColorAdjust& adjust);
// Prediction of a skipped or GMC macroblock, and the vectors of a GMC macroblock (installed by the VOP header).
using InstanceHook = void (*)(DecoderInstance& instance);

// Which operation a hook currently stands for, for layers that have not installed their own yet and for tests.
enum class SkipPrediction : int32_t { CopyMacroblock = 0, GmcTranslational = 1, GmcAffine = 2 };
enum class GmcVectorRule : int32_t { Zero = 0, Centre = 1, Average = 2 };

// One held VOP: the rest of a chunk kept for the next call (mode 1) or for the B-VOP of a packed chunk.
struct HoldSlot {
  uint8_t* buffer;
  uint32_t length;
};

// The predictors one intra block leaves for the blocks right of and below it: its dequantised DC and the first
// row (coefficients 1..7) and first column (8, 16, ..., 56) of its quantised coefficients after AC prediction, each
// as the block holds it (16 bits). One record per block keeps what a neighbour reads in one place.
struct BlockPredictors {
  int16_t dc;
  int16_t top[7];
  int16_t left[7];
  int16_t unused;
};

// Bordered per-macroblock map: element (x, y) of the picture is at base[(y + 1) * stride + x + 1].
template <typename T>
struct MacroblockMap {
  T* base;
  int32_t stride;  // elements per row, borders included
  int32_t rows;    // rows, borders included
  T& at(int x, int y) const { return base[(y + 1) * stride + x + 1]; }
};

// Deringing maps (C heap): per-block activity of the three planes, a second set, and the block flag maps.
struct DeringMaps {
  int32_t* activity[3];
  int32_t* activitySecond[3];
  uint8_t* flagsCurrent;
  uint8_t* flagsPrevious;
  int32_t lumaBlocksX, lumaBlocksY;
  int32_t chromaBlocksX, chromaBlocksY;
};

// The per-macroblock values of one data-partitioned video packet, by the macroblock's place in the packet.
struct PartitionArrays {
  static constexpr int kMacroblocks = 2560;
  int32_t notCoded[kMacroblocks];
  int32_t mcbpc[kMacroblocks], mbType[kMacroblocks], cbpc[kMacroblocks];
  int32_t mcsel[kMacroblocks];
  int32_t acPred[kMacroblocks], cbpy[kMacroblocks], cbp[kMacroblocks], dquant[kMacroblocks];
  int16_t dc[kMacroblocks][6];
};

// One reference VOP of the stream (I, P or S), as the frame driver follows them.
struct ReferenceState {
  int32_t decoded;      // 1 when its picture was decoded
  int32_t refusedWith;  // when not: the result that refused it, or 0 when the stream has none yet
};

struct DecoderCore {
  // --- Set-up (entry) ---
  int32_t mode;                    // DecInitParams::mode
  int32_t logoEnable;              // DecInitParams::logoEnable
  int32_t quarterPelChromaCompat;  // codec version 1: quarter-pel vectors are halved before the chroma vector
  dsp::KernelLevel kernelLevel;
  const dsp::DecoderKernelTable* kernels;
  int32_t integerSseFlag;

  // --- Stream headers ---
  int32_t headerStatus;      // 0 accepted VOL, 2 none yet, else the rejection code
  int32_t unsupportedTools;  // DecUnsupportedTool bit of the last rejection (cleared per chunk)
  int32_t streamFlags;       // bit 1: a Bx start code where a VOL was expected is accepted
  int32_t volSeen;           // a VOL was parsed to its end at least once
  int32_t volRejected;       // the last VOL was rejected (headerStatus holds why)
  VolFields vol;
  int32_t encoderVersion;
  int32_t encoderBuild;
  int32_t packedBitstream, packedLatch;  // user data "p" and its per-I-VOP latch
  int32_t mFlag, mLatch;                 // user data "m" and its per-I-VOP latch
  int32_t timeCode, closedGov, brokenLink;
  int32_t profileAndLevel;

  // --- Picture size and buffers ---
  int32_t width, height;  // picture size the buffers are made for
  int32_t mbWidth, mbHeight, mbCount;
  int32_t mbNumberBits;  // ceilLog2(mbCount): width of macroblock_number
  int32_t lumaStride, chromaStride;
  int32_t lumaHeight, chromaHeight;  // padded heights
  int32_t mcWidth, mcHeight;         // the area motion vectors are clamped against
  int32_t pictureCounter;

  // --- VOP and short header ---
  int32_t vopCodingType;  // 0 I, 1 P, 2 B, 3 S
  int32_t previousCodingType;
  int32_t previousReferenceType;
  int32_t vopCoded;
  int32_t previousReferenceCoded;
  int32_t secondsCount;
  int32_t referenceSecondsBase;
  int64_t vopSeconds;  // seconds of the last VOP's time base
  int32_t vopTimeIncrement;
  int64_t newerReferenceTime, olderReferenceTime;
  int32_t trd, trb, trbField, trdField;
  int32_t fieldTimeUnit;        // -1 until the first interlaced B-VOP with a positive TRB
  int32_t timeResolutionGuess;  // guessing counter of vop_time_increment_resolution
  int32_t vopRoundingType;
  int32_t intraDcVlcThr;
  int32_t topFieldFirst;
  int32_t alternateVerticalScan;
  int32_t vopFcodeForward, vopFcodeBackward;
  int32_t quantiser;  // running quantiser, 1..31
  int32_t useIntraDcVlc;
  int32_t resyncMarkerLength;
  int32_t vopComplexity[16];  // dcecs values read from the VOP header, kept only
  int32_t shortVideoHeader;
  int32_t temporalReference, splitScreenIndicator, documentCameraIndicator, fullPictureFreezeRelease;
  int32_t sourceFormat, pictureCodingType, shortHeaderReserved;
  int32_t mbsPerGob, gobCount;

  // --- Sprite and GMC ---
  int16_t trajectory[3][2];        // (du, dv) per warping point, half-sample units
  int32_t effectiveWarpingPoints;  // after dropping trailing (0, 0) points
  GmcLumaParams gmcLuma;
  GmcChromaParams gmcChroma;
  int32_t brightnessChangeFactor;
  SkipPrediction skipPredictionKind;
  GmcVectorRule gmcVectorRule;
  InstanceHook skipPredictionHook;  // null: the plain copy
  InstanceHook gmcMotionHook;       // null: by gmcVectorRule

  // --- Frame driver ---
  uint8_t* outputPicture;  // of this call
  int32_t outputStride;
  int32_t render;
  uint8_t* renderTarget;  // output of the last call that rendered, or null
  int32_t sameOutput;
  int32_t vopIndex;  // index of the VOP within the chunk
  int32_t holdPending;
  HoldSlot hold[2];
  int32_t firstBSeen;
  int32_t delayedOutput;
  int32_t referenceHeld;         // the last decoded reference has not been output since it was decoded
  ReferenceState references[2];  // the latest reference VOP in decoding order, and the one before it
  int32_t afterReset;
  int32_t skipUntilIntra;
  int32_t lastVopType;  // coding type of the last VOP the loop handled
  int32_t packedChunk;  // this chunk held a second VOP (packed P+B)
  int32_t lastShortHeaderIntra;
  PicturePlanes* targetPicture;   // where the VOP is decoded (points at an instance record)
  PicturePlanes* displayPicture;  // what is output after it
  const uint8_t* chunk;           // the buffer the bit reader was last pointed at, and its length
  uint32_t chunkLength;

  // --- Macroblock layer ---
  int32_t mbX, mbY, mbNumber;
  int32_t packetNumber;
  int32_t packetFirstMacroblock;
  int32_t packetError;
  int32_t packetBoundary;
  int32_t notCoded, mcbpc, mbType, cbpc, cbpy, cbp, acPredFlag, dquant, mcsel;
  int32_t dctType, fieldPrediction, forwardTopFieldRef, forwardBottomFieldRef;
  int32_t gobNumber, gobFrameId, gobQuantiser, gobHeaderRow, gobHeaderAbsent;
  PicturePlanes decodePicture;
  PicturePlanes outputPlanes;
  // B-VOP macroblocks: the header fields, the last forward and backward vectors of the row or video packet
  // (frame or top field, and bottom field), the backward field references, and the two prediction buffers of
  // interpolated and direct macroblocks.
  int32_t modb, bMbType, cbpb, dbquant;
  MotionVector forwardPredictor, forwardBottomPredictor, backwardPredictor, backwardBottomPredictor;
  int32_t backwardTopFieldRef, backwardBottomFieldRef;
  recon::BPredictionBuffers bPredictionBuffers;
  recon::BPredictionContext bPrediction;  // what every macroblock of the B-VOP predicts with (prepareBVop)
  PartitionArrays* partitions;  // made by the first data-partitioned packet (instance allocator), else null
  int32_t blockDcScaler;
  int32_t predictionDirection;
  int32_t scaledAcPredictionUsed;
  void* mapsBlock;  // the one allocation every map and plane below lies in (made with the picture buffers)
  MacroblockMap<int32_t> mbTypeMap;
  int32_t* notCodedMap;  // mbWidth x mbHeight-sized (no border), stride mapColumns
  MacroblockMap<int8_t> quantiserMap;
  MacroblockMap<int32_t> fieldPredictionMap;
  uint8_t* fieldRefMap;                    // two bytes per macroblock, no border, stride 2 * mapColumns
  MotionVector* motionVectors;             // six per macroblock, bordered like mbTypeMap
  MotionVector* bottomFieldMotionVectors;  // six per macroblock, bordered like mbTypeMap
  int32_t mapColumns, mapRows;             // floor(W / 16) + 1, floor(H / 16) + 1: the inner size of the maps
  uint8_t* macroblocksCleared;             // mbCount entries: the area was cleared for the VOP decoding into a
                                           // block that was not defined (DecoderInstance::clearingTarget)
  // Intra predictors of every 8x8 luma block and of every U and V block, bordered by one block top and left (the
  // border holds DC 1024 and zero coefficients), with a spare column right and a spare row below.
  MacroblockMap<BlockPredictors> lumaPredictors;
  MacroblockMap<BlockPredictors> chromaPredictors[2];

  // Motion compensation of the VOP (chosen per VOP by selectVopFunctions).
  recon::McSettings mcSettings;
  recon::McOperations mcOperations;

  // --- Debug switches (DEC_OPT_SETTINGS) ---
  int32_t residualEnabled;
  int32_t referenceEnabledP;
  int32_t referenceEnabledB;
  int32_t highlightMacroblocks;
  int32_t markPictures;
  int32_t hookWord;

  // --- Post-processing and output ---
  int32_t postProcessingLevel;
  uint32_t postProcessingMask;
  int32_t postProcessingOn;
  uint32_t deblockThresholds[3];
  int32_t noiseStrength;  // 0 off, 1..8
  int32_t logoFade;
  ColorAdjust colorAdjust;
  OutputFormatKind outputFormat;
  int32_t outputKind;                 // bytes per output pixel: 0 planar, 2, 3 or 4; -1 no conversion
  int32_t outputWidth, outputHeight;  // the caller's picture size, from the output format (0 until one is set)
  int32_t outputDirection;            // +1 top-down, -1 bottom-up (planar: -1 V before U)
  int32_t yuvOutputFormat;            // frame mode: set for the YUV formats
  PictureConverter pictureConverter;
  PictureConverter macroblockConverter;
  PictureConverter portableConverter;
  const PicturePlanes* lastOutputPicture;
  MacroblockHook mbPostProcessHook, savedMbPostProcessHook;
  // Set to 1 by the frame driver before it calls mbPostProcessHook for the macroblocks of a picture in raster
  // order, where no macroblock's samples change after its call (0 otherwise); the output may then copy a
  // macroblock row as a whole at its last macroblock. While that lasts it holds 1 + the number of the macroblock
  // the output expects next, and brokenOutputRow 1 + the row that goes out macroblock by macroblock because some
  // of its macroblocks were left out (0: none); a call that comes back to a macroblock passed already ends it
  // (0), and finishMacroblockRows sends out a row the driver left unfinished.
  int32_t macroblockHooksInOrder;
  int32_t brokenOutputRow;
  PictureHook picturePostProcessHook, savedPicturePostProcessHook;
  MacroblockOutput macroblockOutput;
  DeringMaps deringMaps;
};

// What the frame driver reports to a trace (the development harness and tests watch decoding order with it).
struct FrameEvent {
  enum Kind { VopParsed, VopDecoded, PictureShown, ChunkRestart } kind;
  int32_t codingType;
  int32_t vopCoded;
  int64_t seconds;        // seconds count of the VOP's time base
  int32_t timeIncrement;  // vop_time_increment
  const uint8_t* luma;    // the picture decoded into or shown (visible origins of its planes); null for
  const uint8_t* u;       // VopParsed and ChunkRestart
  const uint8_t* v;
};
using FrameTrace = void (*)(void* context, const FrameEvent& event);

struct DecoderInstance {
  DecoderCore* core;
  bitstream::BitReader* reader;
  DecMallocFn mallocFn;
  DecFreeFn freeFn;
  int32_t buffersExist;
  int32_t bufferWidth, bufferHeight;  // the picture size the buffers were made for

  // Picture records (see recon/picture_buffers.h).
  PicturePlanes raw[3];             // starts of picture blocks 1, 2, 3 (ownership)
  PicturePlanes bPicture;           // visible origin of block 1: target of B-VOPs
  PicturePlanes forwardReference;   // reference of P-, S- and B-VOPs
  PicturePlanes backwardReference;  // picture being decoded for I, P and S
  PicturePlanes postPicture;        // start of block 4 (no border offset); see post::postPicture
  size_t postPictureBytes;          // size of block 4
  int32_t postPictureZeroed;        // 0 until the post-processing layer first uses block 4
  // Blocks 1..3 are not cleared when they are made (see recon/picture_buffers.h): 1 once every sample of raw[k] is
  // defined, cleared or written by a decode.
  int32_t pictureDefined[3];
  // While a VOP decodes into a block that is not defined yet: 1 + its index, else 0.
  int32_t clearingTarget;

  // The layers' own state, made with the instance and released with it (never null while the instance lives).
  post::PostState* postState;
  c311::PictureState* c311State;

  FrameTrace trace;  // null: no trace
  void* traceContext;
};

// Allocation through the instance's allocator.
void* instanceAlloc(const DecoderInstance& instance, size_t size);
void instanceFree(const DecoderInstance& instance, void* block);

// A record with members of its own (a layer's per-instance state), constructed in memory from the instance's
// allocator: null when memory is short. deleteInstanceRecord destroys and frees it and clears the pointer.
template <typename Record>
Record* newInstanceRecord(const DecoderInstance& instance) {
  void* memory = instanceAlloc(instance, sizeof(Record));
  return memory ? new (memory) Record() : nullptr;
}
template <typename Record>
void deleteInstanceRecord(const DecoderInstance& instance, Record*& record) {
  if (!record) return;
  record->~Record();
  instanceFree(instance, record);
  record = nullptr;
}

}  // namespace nubra
