/*
 * Serves the decoder's C-style interface: one call takes an option number and two untyped
 * pointers, checks them and passes them to the handler of that option. Initialisation builds an
 * instance and hands it out through the handle; later calls pass that instance back and work on
 * its shared core. Selecting an output format fixes the size, direction and converters that
 * conversion uses afterwards. Frame calls choose a decoder by stream version, then copy results
 * from the core into the caller's records. A separate function copies out the header fields last
 * parsed.
 */
#include "decoder/instance.h"
#include "decoder/nubra.h"
#include "decoder/recon/frame_driver.h"
#include "decoder/recon/layer_seams.h"
#include "decoder/recon/picture_buffers.h"
#include "decoder/su_alloc.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace nubra {

namespace {

// Here the handle is the address of the caller's instance pointer. It is cleared first and set
// only at the end, so a failed initialisation leaves null there.
int optionInit(void* handle, const DecInitParams* params) {
  auto** out = static_cast<DecoderInstance**>(handle);
  *out = nullptr;
  const DecInitParams p = params ? *params : DecInitParams{};
  DecMallocFn mallocFn = p.mallocFn;
  // A free function given without an allocation function is dropped, because the blocks then come
  // from SU_malloc and must go back to SU_free.
  DecFreeFn freeFn = p.mallocFn ? p.freeFn : nullptr;
  void* memory = mallocFn ? mallocFn(sizeof(DecoderInstance)) : SU_malloc(sizeof(DecoderInstance));
  if (!memory) return DEC_OUT_OF_MEMORY;
  auto* instance = new (memory) DecoderInstance{};
  // Both functions must be stored before the core is created, since its allocations go through
  // instanceAlloc, which reads them from the instance.
  instance->mallocFn = mallocFn;
  instance->freeFn = freeFn;
  const int result = createDecoderCore(*instance, p.codecVersion, p.mode, p.logoEnable);
  if (result != DEC_OK) {
    // A failed createDecoderCore has already released the core and reader, so only the instance's
    // own block is left to free.
    instanceFree(*instance, instance);
    return result;
  }
  *out = instance;
  return DEC_OK;
}

// The output formats, with their bytes per output pixel (0 planar) and direction.
struct FormatChoice {
  OutputFormatKind kind;
  // For "USER" this is -1, as no pixel size is known.
  int32_t bytesPerPixel;
  bool yuv;
};

// The format a record names; false for an unknown one. anyAbgr accepts "ABGR" at any bit count.
bool classifyFormat(const DecOutputFormat& f, bool anyAbgr, FormatChoice* choice) {
  // The choice is written only on success. An "ABGR" record of 16 bits shows the effect of
  // anyAbgr: with it the format becomes Abgr32, without it the record is refused. Bit-field
  // records become Rgb565 whatever their bit count.
  const uint32_t c = f.compression;
  if (c == decFourcc("I420") || c == decFourcc("IYUV")) {
    *choice = {OutputFormatKind::I420, 0, true};
  } else if (c == decFourcc("YV12")) {
    *choice = {OutputFormatKind::Yv12, 0, true};
  } else if (c == decFourcc("YUY2")) {
    *choice = {OutputFormatKind::Yuy2, 2, true};
  } else if (c == decFourcc("UYVY")) {
    *choice = {OutputFormatKind::Uyvy, 2, true};
  } else if (c == kCompressionRgb && f.bitCount == 16) {
    *choice = {OutputFormatKind::Rgb555, 2, false};
  } else if (c == kCompressionRgb && f.bitCount == 24) {
    *choice = {OutputFormatKind::Rgb24, 3, false};
  } else if ((c == kCompressionRgb && f.bitCount == 32) || c == decFourcc("ARGB")) {
    *choice = {OutputFormatKind::Rgb32, 4, false};
  } else if (c == kCompressionBitFields) {
    *choice = {OutputFormatKind::Rgb565, 2, false};
  } else if (c == decFourcc("ABGR") && (f.bitCount == 24 || f.bitCount == 32 || anyAbgr)) {
    *choice = f.bitCount == 24 ? FormatChoice{OutputFormatKind::Abgr24, 3, false}
                               : FormatChoice{OutputFormatKind::Abgr32, 4, false};
  } else if (c == decFourcc("USER")) {
    *choice = {OutputFormatKind::User, -1, false};
  } else {
    return false;
  }
  return true;
}

// A size no picture of the decoder can have: none at all, or a side past the largest the picture buffers take. It
// is refused when the format is selected, before the caller or the decoder sizes anything by it (codec-311
// streams take their picture size from here).
bool outputSizeRefused(const DecOutputFormat& format) {
  const int32_t most = recon::kMaxPictureSide;
  // A height may be negative, so it is compared with -most instead of being negated, which would
  // overflow for the smallest 32-bit value.
  return format.width < 1 || format.width > most || format.height == 0 || format.height < -most || format.height > most;
}

// Without an instance this is a pure query: it tells whether the format is known and stores
// nothing. The size is tested before the format, so a record wrong in both answers DEC_BAD_FORMAT,
// while an unknown format of a valid size answers DEC_BAD_ARGUMENT.
int optionOutputFormat(DecoderInstance* instance, const DecOutputFormat* format) {
  if (!format) return DEC_BAD_ARGUMENT;
  FormatChoice choice;
  if (!instance) {
    if (outputSizeRefused(*format)) return DEC_BAD_FORMAT;
    return classifyFormat(*format, true, &choice) ? DEC_OK : DEC_BAD_ARGUMENT;
  }
  if (outputSizeRefused(*format)) return DEC_BAD_FORMAT;
  DecoderCore& c = *instance->core;
  // Both refusals come before the first write to the core, so a rejected record leaves the earlier
  // selection whole.
  if (!classifyFormat(*format, false, &choice)) return DEC_BAD_ARGUMENT;
  c.outputWidth = format->width;
  c.outputHeight = format->height < 0 ? -format->height : format->height;
  // Before the first picture the format's size is the size known (codec-311 streams carry none of their own).
  // Once buffers exist the stream decides it: a caller picture of another size is refused at the next frame.
  if (!instance->buffersExist) {
    c.width = c.outputWidth;
    c.height = c.outputHeight;
  }
  c.outputFormat = choice.kind;
  // "USER" leaves the YUV flag at its previous value and changes only the pixel size.
  if (choice.kind != OutputFormatKind::User) {
    c.outputKind = choice.bytesPerPixel;
    c.yuvOutputFormat = choice.yuv ? 1 : 0;
  } else {
    c.outputKind = -1;
  }
  if (choice.kind == OutputFormatKind::User) {
    // "USER" leaves the direction as it was.
  } else if (choice.kind == OutputFormatKind::Yv12) {
    c.outputDirection = -1;
  } else if (choice.yuv) {
    c.outputDirection = 1;
  } else {
    // Only RGB formats take their direction from the sign of the height: -480 gives an output
    // height of 480 and direction 1, +480 the same height and direction -1. The YUV branches above
    // ignore the sign.
    c.outputDirection = format->height < 0 ? 1 : -1;
  }
  recon::installOutputConverters(*instance);
  return DEC_OK;
}

// Each further band of ten levels adds the next higher bit, up to six bits above 50: level 10
// gives 0x01, 11 gives 0x03 and 35 gives 0x0f.
uint32_t maskForLevel(int32_t level) {
  if (level == 0) return 0;
  if (level <= 10) return 0x01;
  if (level <= 20) return 0x03;
  if (level <= 30) return 0x07;
  if (level <= 40) return 0x0f;
  if (level <= 50) return 0x1f;
  return 0x3f;
}

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The id carries a flag that turns a write into a read, and it is masked off before the switch.
// Both directions use the same value record, so it is required even for a write.
int optionParameter(DecoderInstance& instance, const DecParameterRequest* request, DecParameterValue* value) {
  if (!request || !value) return DEC_BAD_ARGUMENT;
  DecoderCore& c = *instance.core;
  const bool read = (request->id & kDecParameterRead) != 0;
  const uint32_t id = request->id & ~kDecParameterRead;
  ColorAdjust& adjust = c.colorAdjust;
  switch (id) {
    case kParamPostProcessingLevel:
      if (read) {
        value->values[0] = c.postProcessingLevel;
        return DEC_OK;
      }
      if (value->values[0] < 0 || value->values[0] > 100) return DEC_BAD_ARGUMENT;
      c.postProcessingLevel = value->values[0];
      // The level also replaces the mask and the on switch. Setting the mask directly does not
      // update the level, so a later read of the level still reports the last one set.
      c.postProcessingMask = maskForLevel(value->values[0]);
      c.postProcessingOn = value->values[0] != 0;
      return DEC_OK;
    case kParamBrightness:
      if (read) {
        value->values[0] = adjust.brightness;
      } else {
        setColorAdjust(adjust, clampInt(value->values[0], -127, 127), adjust.contrast, adjust.saturation);
      }
      return DEC_OK;
    case kParamContrast:
      if (read) {
        // Undoes the scaling of the write below, which stores 2v + 256: a setting of 0 is held as
        // 256 and reads back as 256 / 2 - 128 = 0, and 127 is held as 510 and reads back as 127.
        value->values[0] = adjust.contrast / 2 - 128;
      } else {
        setColorAdjust(adjust, adjust.brightness, clampInt(value->values[0], -128, 127) * 2 + 256, adjust.saturation);
      }
      return DEC_OK;
    case kParamSaturation:
      if (read) {
        value->values[0] = adjust.saturation / 2 - 128;
      } else {
        setColorAdjust(adjust, adjust.brightness, adjust.contrast, clampInt(value->values[0], -128, 127) * 2 + 256);
      }
      return DEC_OK;
    case kParamNoiseFilter:
      if (read) return DEC_UNSUPPORTED;  // a read of the noise setting answers 4 and writes nothing
      if (value->values[0] < 0 || value->values[0] > 8) return DEC_BAD_ARGUMENT;
      c.noiseStrength = value->values[0];
      // The tables are built from the inverted strength: 8 passes 0 and 1 passes 7. Strength 0
      // only stores the value and leaves the tables alone.
      if (value->values[0] != 0) recon::setupNoiseTables(instance, 8 - value->values[0]);
      return DEC_OK;
    case kParamPostProcessingMask:
      if (read) {
        // A read only reports the mask; it changes nothing.
        value->values[0] = int32_t(c.postProcessingMask);
        return DEC_OK;
      }
      if (value->values[0] < 0 || value->values[0] > 100) return DEC_BAD_ARGUMENT;
      c.postProcessingMask = uint32_t(value->values[0]);
      c.postProcessingOn = value->values[0] != 0;
      return DEC_OK;
    case kParamDeblockingThresholds:
      for (int i = 0; i < 3; ++i) {
        if (read) {
          value->values[i] = int32_t(c.deblockThresholds[i]);
        } else {
          c.deblockThresholds[i] = uint32_t(value->values[i]);
        }
      }
      return DEC_OK;
    default:
      // An unknown id has its own answer, distinct from the DEC_BAD_ARGUMENT of a value out of
      // range.
      return DEC_BAD_FORMAT;
  }
}

// Codes come in pairs, an even one to write a field and the next odd one to read it. Code 4 stores
// p2 itself, taken as a number, in referenceEnabledB; code 5 treats p2 as a pointer and writes
// that field through it. The order of the table is therefore part of the interface.
int optionSettings(DecoderInstance& instance, intptr_t code, void* p2) {
  DecoderCore& c = *instance.core;
  int32_t* fields[] = {&c.residualEnabled,      &c.referenceEnabledP, &c.referenceEnabledB,
                       &c.highlightMacroblocks, &c.markPictures,      &c.hookWord};
  // Codes outside the table are ignored with success. The test must precede the lookup: 10 / 2 = 5
  // is the last valid index.
  if (code < 0 || code > 10) return DEC_OK;
  int32_t* field = fields[code / 2];
  if (code % 2 == 0) {
    *field = int32_t(reinterpret_cast<intptr_t>(p2));
  } else if (p2) {
    *static_cast<int32_t*>(p2) = *field;
  }
  return DEC_OK;
}

// Converts a planar picture supplied by the caller with the converters installed for the selected
// format. A call that is not enabled succeeds before anything else is examined.
int optionConvert(DecoderInstance& instance, const DecConvertParams* params, bool swapped) {
  if (!params) return DEC_BAD_ARGUMENT;
  if (!params->enable) return DEC_OK;
  DecoderCore& c = *instance.core;
  if (!params->source) return DEC_BAD_ARGUMENT;
  const bool noDestinationNeeded = c.outputFormat == OutputFormatKind::None || c.outputFormat == OutputFormatKind::User;
  if (!params->destination && !noDestinationNeeded) return DEC_BAD_ARGUMENT;
  // Conversion may be requested before any frame was decoded; the buffers are then made for the
  // size taken from the output format.
  if (!instance.buffersExist) {
    const int result = recon::ensurePictureBuffers(instance, c.width, c.height);
    if (result != DEC_OK) return result;
  }
  const int w = c.width, h = c.height;
  const uint8_t* y = params->source;
  // The source planes lie back to back without padding. At 352 x 288 the first chroma plane starts
  // at byte 101376 and the second 25344 bytes later, at 126720.
  const uint8_t* first = y + size_t(w) * h;
  const uint8_t* second = first + size_t(w / 2) * (h / 2);
  const int stride = params->stride ? params->stride : w;
  recon::convertPicture(instance, y, swapped ? second : first, swapped ? first : second,
                        static_cast<uint8_t*>(params->destination), stride);
  dsp::endVectorCode();
  return DEC_OK;
}

int optionFrame(DecoderInstance& instance, int option, DecFrameParams* params, void* p2) {
  if (!params) return DEC_BAD_ARGUMENT;
  // An empty chunk succeeds without touching the decoder or the caller's records.
  if (params->length == 0) return DEC_OK;
  DecoderCore& c = *instance.core;
  if (option == DEC_OPT_FRAME_STATS && params->stride != 0 && params->stride < c.width) return DEC_BAD_ARGUMENT;
  int result;
  auto* output = static_cast<uint8_t*>(params->outputPicture);
  if (c.encoderVersion == 311) {
    result = recon::decodeFrame311(instance, params->bitstream, params->length, output, params->stride, params->render);
  } else {
    // The option decides how far decoding goes. DEC_OPT_FRAME asks for the VOP header alone; a
    // full picture needs DEC_OPT_FRAME_STATS.
    const recon::FrameRequest request = option == DEC_OPT_FRAME_STATS  ? recon::FrameRequest::Full
                                        : option == DEC_OPT_FRAME_INFO ? recon::FrameRequest::HeadersOnly
                                                                       : recon::FrameRequest::VopHeaderOnly;
    result = recon::decodeFrameMpeg4(instance, params->bitstream, params->length, output, params->stride,
                                     params->render, request, params->skipFlag);
  }
  // The length is input and output: the core's chunk length replaces it, even after a failed
  // decode.
  params->length = c.chunkLength;
  if (option == DEC_OPT_FRAME_STATS && p2) {
    auto* stats = static_cast<DecFrameStats*>(p2);
    if (result == DEC_OK) {
      *stats = {};
      // This points into the decoder's own map, not at a copy, so it must not be used after the
      // instance is released.
      stats->macroblockMap = c.mbTypeMap.base ? &c.mbTypeMap.at(0, 0) : nullptr;
      stats->macroblockMapStride = c.mbTypeMap.stride;
      stats->vopCodingType = c.vopCodingType;
      stats->bitsConsumed = int32_t(bitstream::bitsConsumed(*instance.reader));
      stats->pictureCounter = c.pictureCounter;
      stats->vopCoded = c.vopCoded;
      stats->lumaStride = c.lumaStride;
      stats->chromaStride = c.chromaStride;
    }
    // Written on failure too, so the caller can see which tools were flagged; the other statistics
    // then keep their old contents.
    stats->unsupportedTools = c.unsupportedTools;
  }
  if (option == DEC_OPT_FRAME_INFO && p2) {
    auto* info = static_cast<DecFrameInfo*>(p2);
    *info = {c.width, c.height, c.vol.timeIncrementResolution, c.encoderVersion, c.encoderBuild, c.packedBitstream};
  }
  if (result == DEC_OK) dsp::endVectorCode();
  return result;
}

}  // namespace

int nubra(void* handle, int option, void* p1, void* p2) {
  if (option < DEC_OPT_INIT || option > DEC_OPT_FRAME) return DEC_BAD_ARGUMENT;
  if (option == DEC_OPT_VERSION) return kDecoderVersion;
  // Only the format query works without an instance, and the version was answered above.
  if (!handle && option != DEC_OPT_OUTPUT_FORMAT) return DEC_BAD_ARGUMENT;
  // Must come before the cast below, as the handle is not yet an instance here.
  if (option == DEC_OPT_INIT) return optionInit(handle, static_cast<const DecInitParams*>(p1));
  auto* instance = static_cast<DecoderInstance*>(handle);
  switch (option) {
    case DEC_OPT_RELEASE:
      freeDecoderInstance(instance);
      return DEC_OK;
    case DEC_OPT_OUTPUT_FORMAT:
      return optionOutputFormat(instance, static_cast<const DecOutputFormat*>(p1));
    case DEC_OPT_PARAMETER:
      return optionParameter(*instance, static_cast<const DecParameterRequest*>(p1),
                             static_cast<DecParameterValue*>(p2));
    case DEC_OPT_FRAME_STATS:
    case DEC_OPT_FRAME_INFO:
    case DEC_OPT_FRAME:
      return optionFrame(*instance, option, static_cast<DecFrameParams*>(p1), p2);
    case DEC_OPT_RESET:
      recon::resetFrameState(*instance);
      return DEC_OK;
    case DEC_OPT_SETTINGS:
      return optionSettings(*instance, reinterpret_cast<intptr_t>(p1), p2);
    case DEC_OPT_CONVERT:
    case DEC_OPT_CONVERT_SWAPPED:
      return optionConvert(*instance, static_cast<const DecConvertParams*>(p1), option == DEC_OPT_CONVERT_SWAPPED);
    default:
      return DEC_BAD_ARGUMENT;
  }
}

int nubraHeaderFields(const void* handle, DecHeaderFields* out) {
  if (!handle || !out) return DEC_BAD_ARGUMENT;
  const DecoderCore& c = *static_cast<const DecoderInstance*>(handle)->core;
  // The record is filled by position, so this list must keep the member order of DecHeaderFields.
  // Before a header is parsed the status is the DEC_BAD_FORMAT set at creation.
  const VolFields& v = c.vol;
  *out = {c.headerStatus,   c.vopCodingType,   c.vopCoded,        v.interlaced,
          c.topFieldFirst,  v.obmcDisable,     v.spriteEnable,    v.complexity.inter4vBlocks,
          v.quarterSample,  v.sadctDisable,    v.dataPartitioned, v.reversibleVlc,
          v.scalability,    v.aspectRatioInfo, v.parWidth,        v.parHeight,
          c.encoderVersion, c.encoderBuild,    v.quantType};
  return DEC_OK;
}

}  // namespace nubra
