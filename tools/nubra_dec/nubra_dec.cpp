// nubra_dec: the decoder's test and development harness.
//
//   nubra_dec [--headers] [--yuv OUT.yuv | --framemd5 | --null | --format NAME --out PICTURES] [--pp LEVEL]
//             [--codec 500|311|1] [--mode 0|1] [--cpu portable|mmx|isse] FILE
//
// FILE is an AVI file (its first video stream) or a raw MPEG-4 / short-header elementary stream. Without
// --codec, an AVI stream with the codec-311 FourCC "PEM3" is decoded as codec 311, anything else as 500. Every chunk is
// handed to the decoder. --headers prints, per chunk, what a header-only call (DEC_OPT_FRAME) leaves in the
// header fields, and the VOPs that a full decode call finds in the chunk with their types and times. --yuv writes
// every picture the decoder delivers, in the order delivered (one per call that outputs a picture, codec 311
// included), as raw I420 taken from the decoder's picture output; --framemd5 prints one MD5 per delivered picture;
// --null decodes and renders every picture and writes nothing (for timing). When the decoder still holds a picture
// back after the last chunk (references are shown after the B-VOPs that follow them), one drop chunk (0x7F) asks
// for it, so the stream's last picture is delivered too (--format then appends it as well). --format renders
// every chunk into a picture of that output format (i420, iyuv, yv12, yuy2, uyvy, rgb555, rgb565, rgb24, rgb32,
// argb, abgr24, abgr32; the RGB formats top-down, the stride the picture width) and --out appends each picture to
// the file PICTURES; --pp sets the post-processing level 0..100. Pictures have the stream's own size: where the
// container gives another, stderr says so and the pictures follow the stream.
//
// FILE must be a plain file: a folder, a FIFO or a device is refused with a message before anything is read. A
// picture size the decoder refuses (one past its largest, as a damaged container header of a codec-311 stream may
// claim) ends the run with one message before anything is decoded or sized by it.
//
// Exit status: 0 done, 1 the file cannot be read, its picture size is refused or a chunk fails, 2 wrong usage.

#include "decoder/decoder_instance.h"
#include "decoder/dsp/kernel_table.h"
#include "decoder/nubra.h"
#include "decoder/recon/frame_driver.h"
#include "tools/nubra_dec/md5.h"
#include "tools/nubra_dec/video_source.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Options {
  bool headers = false;
  bool framemd5 = false;
  bool null = false;
  std::string yuv;
  int32_t codec = -1;  // -1: by the AVI stream's FourCC (codec 311 for "PEM3"), else 500
  int32_t mode = 0;
  std::string format;  // empty: nothing rendered
  std::string out;
  int32_t ppLevel = -1;  // -1: not set
  std::string file;
};

// The output formats --format names: compression, bit count, and whether the height is given negative
// (top-down rows for the RGB formats).
struct FormatName {
  const char* name;
  uint32_t compression;
  uint16_t bitCount;
  bool topDown;
};

const FormatName kFormats[] = {
    {"i420", nubra::decFourcc("I420"), 12, false},      {"iyuv", nubra::decFourcc("IYUV"), 12, false},
    {"yv12", nubra::decFourcc("YV12"), 12, false},      {"yuy2", nubra::decFourcc("YUY2"), 16, false},
    {"uyvy", nubra::decFourcc("UYVY"), 16, false},      {"rgb555", nubra::kCompressionRgb, 16, true},
    {"rgb565", nubra::kCompressionBitFields, 16, true}, {"rgb24", nubra::kCompressionRgb, 24, true},
    {"rgb32", nubra::kCompressionRgb, 32, true},        {"argb", nubra::decFourcc("ARGB"), 32, true},
    {"abgr24", nubra::decFourcc("ABGR"), 24, true},     {"abgr32", nubra::decFourcc("ABGR"), 32, true},
};

const FormatName* findFormat(const std::string& name) {
  for (const FormatName& f : kFormats)
    if (name == f.name) return &f;
  return nullptr;
}

// Bytes of one output picture of width × height in a format, the stride being the width.
size_t pictureBytes(const FormatName& f, int width, int height) {
  if (f.bitCount == 12) return size_t(width) * height + 2 * size_t(width / 2) * (height / 2);
  const size_t pitch = f.bitCount == 24 ? (size_t(3) * width + 3) & ~size_t(3) : size_t(f.bitCount / 8) * width;
  return pitch * height;
}

// Pictures follow the stream where a container header or the pictures before say another size.
void noteStreamSize(int streamWidth, int streamHeight, int otherWidth, int otherHeight) {
  std::fprintf(stderr, "nubra_dec: the stream's pictures are %dx%d, not %dx%d\n", streamWidth, streamHeight, otherWidth,
               otherHeight);
}

// The decoder refuses to render a picture of another size than the stream's. When the stream's size differs from
// the one selected (a container header that disagrees with the VOL, or a stream that changes size), the output
// format follows the stream. true when a new format was selected, so the chunk can be decoded again.
bool followStreamSize(void* instance, const FormatName& format, const std::vector<uint8_t>& chunk, int* width,
                      int* height, std::vector<uint8_t>* picture) {
  nubra::DecFrameParams probe{nullptr, chunk.data(), uint32_t(chunk.size()), 0, 0, 0};
  nubra::DecFrameInfo info{};
  if (nubra::nubra(instance, nubra::DEC_OPT_FRAME_INFO, &probe, &info) != 0) return false;
  if (info.width <= 0 || info.height <= 0 || (info.width == *width && info.height == *height)) return false;
  nubra::DecOutputFormat record{40, info.width,      format.topDown ? -info.height : info.height,
                                1,  format.bitCount, format.compression};
  if (nubra::nubra(instance, nubra::DEC_OPT_OUTPUT_FORMAT, &record, nullptr) != 0) return false;
  noteStreamSize(info.width, info.height, *width, *height);
  *width = info.width;
  *height = info.height;
  picture->assign(pictureBytes(format, info.width, info.height), 0);
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: nubra_dec [--headers] [--yuv OUT.yuv | --framemd5 | --null | --format NAME --out PICTURES]\n"
               "                 [--pp LEVEL] [--codec 500|311|1] [--mode 0|1] [--cpu portable|mmx|isse] FILE\n");
  return 2;
}

bool parseArguments(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--headers") {
      options->headers = true;
    } else if (arg == "--framemd5") {
      options->framemd5 = true;
    } else if (arg == "--null") {
      options->null = true;
    } else if (arg == "--yuv" && hasValue) {
      options->yuv = argv[++i];
    } else if (arg == "--codec" && hasValue) {
      const std::string value = argv[++i];
      if (value != "500" && value != "311" && value != "1") return false;
      options->codec = std::atoi(value.c_str());
    } else if (arg == "--mode" && hasValue) {
      const std::string value = argv[++i];
      if (value != "0" && value != "1") return false;
      options->mode = std::atoi(value.c_str());
    } else if (arg == "--cpu" && hasValue) {
      nubra::dsp::KernelLevel level;
      if (!nubra::dsp::parseKernelLevel(argv[++i], &level)) return false;
      nubra::dsp::forceKernelLevel(level);
    } else if (arg == "--format" && hasValue) {
      options->format = argv[++i];
      if (!findFormat(options->format)) return false;
    } else if (arg == "--out" && hasValue) {
      options->out = argv[++i];
    } else if (arg == "--pp" && hasValue) {
      char* end = nullptr;
      const long level = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || level < 0 || level > 100) return false;
      options->ppLevel = int32_t(level);
    } else if (!arg.empty() && arg[0] != '-' && options->file.empty()) {
      options->file = arg;
    } else {
      return false;
    }
  }
  if (options->format.empty() != options->out.empty()) return false;  // --format and --out go together
  const int shownOutputs =
      int(!options->yuv.empty()) + int(options->framemd5) + int(options->null) + int(!options->format.empty());
  if (shownOutputs > 1) return false;  // one picture output per run
  return !options->file.empty();
}

// A decoder instance, released on every way out of the program.
class DecoderHandle {
 public:
  DecoderHandle() = default;
  ~DecoderHandle() {
    if (instance_) nubra::nubra(instance_, nubra::DEC_OPT_RELEASE, nullptr, nullptr);
  }
  DecoderHandle(const DecoderHandle&) = delete;
  DecoderHandle& operator=(const DecoderHandle&) = delete;

  bool create(nubra::DecInitParams params) {
    return nubra::nubra(&instance_, nubra::DEC_OPT_INIT, &params, nullptr) == 0;
  }
  void* get() const { return instance_; }

 private:
  void* instance_ = nullptr;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Closes a file of pictures. false, with a message and the file removed, when any write to it failed (the stream's
// error flag keeps a failed write until the close): a file short of pictures must not pass for the whole stream.
bool closePictureFile(FileHandle file, const std::string& path) {
  const bool written = std::ferror(file.get()) == 0;
  if (std::fclose(file.release()) == 0 && written) return true;
  std::fprintf(stderr, "nubra_dec: cannot write %s\n", path.c_str());
  std::remove(path.c_str());
  return false;
}

// The picture size an MPEG-4 or short-header stream gives itself: that of the first chunk whose headers give one.
// false when no chunk does.
bool findStreamPictureSize(const nubra::DecInitParams& params, const std::vector<nubra::tools::Chunk>& chunks,
                           int* width, int* height) {
  DecoderHandle probe;
  if (!probe.create(params)) return false;
  const nubra::DecoderCore& core = *static_cast<nubra::DecoderInstance*>(probe.get())->core;
  for (const nubra::tools::Chunk& chunk : chunks) {
    nubra::DecFrameParams frame{nullptr, chunk.data(), uint32_t(chunk.size()), 0, 0, 0};
    nubra::nubra(probe.get(), nubra::DEC_OPT_FRAME, &frame, nullptr);
    // An accepted VOL, or a short-header picture (which has no VOL), gives the size.
    if ((core.headerStatus == 0 || core.shortVideoHeader) && core.vol.width > 0 && core.vol.height > 0) {
      *width = core.vol.width;
      *height = core.vol.height;
      return true;
    }
  }
  return false;
}

// Whether the decoder takes pictures of width x height at all (asked without an instance, before anything is
// sized by them).
bool pictureSizeAccepted(int width, int height) {
  nubra::DecOutputFormat format{40, width, height, 1, 12, nubra::decFourcc("I420")};
  return nubra::nubra(nullptr, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr) == nubra::DEC_OK;
}

// The output picture of width × height in a format; false, with a message, when memory cannot hold it.
bool allocatePicture(const FormatName& format, int width, int height, std::vector<uint8_t>* picture) {
  try {
    picture->assign(pictureBytes(format, width, height), 0);
    return true;
  } catch (const std::exception&) {  // std::bad_alloc, or std::length_error for a size past any vector's
    std::fprintf(stderr, "nubra_dec: no memory for a picture of %dx%d\n", width, height);
    return false;
  }
}

const char kTypeLetters[] = "IPBS";

// The VOPs a decode call went through, as "P@1+12" (type, seconds, increment; lower case when not coded), and
// whether it delivered a picture: the decoder reports every picture its output writes into the caller's I420
// buffer, and the buffer holds the last of them when the call returns (a packed I-VOP is written and then
// covered by the B-VOP behind it in the same chunk).
struct VopList {
  std::string text;
  const std::vector<uint8_t>* output = nullptr;
  std::FILE* yuv = nullptr;
  bool framemd5 = false;
  long shown = 0;
  bool shownInCall = false;
};

// After a decode call: the picture it delivered, once, to --yuv or --framemd5.
void writeDeliveredPicture(VopList* list) {
  if (!list->shownInCall) return;
  list->shownInCall = false;
  const std::vector<uint8_t>& picture = *list->output;
  if (list->yuv) std::fwrite(picture.data(), 1, picture.size(), list->yuv);
  if (list->framemd5)
    std::printf("picture %ld %s\n", list->shown, nubra::tools::md5Hex(picture.data(), picture.size()).c_str());
  ++list->shown;
}

// The end of the stream: a decoder that still holds its last reference picture back (it shows references after
// the B-VOPs that follow them) outputs it for one drop chunk, the format's own request for that picture. true
// when the drop chunk delivered a picture into `picture`.
bool deliverHeldPicture(void* instance, std::vector<uint8_t>* picture, VopList* vops) {
  if (picture->empty() || !nubra::recon::holdsPictureBack(*static_cast<nubra::DecoderInstance*>(instance))) {
    return false;
  }
  static const uint8_t kDropChunk[1] = {0x7F};
  nubra::DecFrameParams frame{picture->data(), kDropChunk, 1, 1, 0, 0};
  if (nubra::nubra(instance, nubra::DEC_OPT_FRAME_STATS, &frame, nullptr) != 0) return false;
  const bool delivered = vops->shownInCall;
  writeDeliveredPicture(vops);
  return delivered;
}

void collectVop(void* context, const nubra::FrameEvent& event) {
  auto* list = static_cast<VopList*>(context);
  if (event.kind == nubra::FrameEvent::ChunkRestart) list->text.clear();  // the chunk is read again
  if (event.kind == nubra::FrameEvent::PictureShown) list->shownInCall = true;
  if (event.kind != nubra::FrameEvent::VopParsed) return;
  char letter = kTypeLetters[event.codingType & 3];
  if (!event.vopCoded) letter = char(letter - 'A' + 'a');
  char item[48];
  std::snprintf(item, sizeof(item), " %c@%lld+%d", letter, static_cast<long long>(event.seconds), event.timeIncrement);
  list->text += item;
}

void printHeaders(size_t index, size_t bytes, int result, const nubra::DecHeaderFields& f, const std::string& vops) {
  std::printf(
      "chunk %zu bytes %zu result %d status %d type %d coded %d interlaced %d tff %d obmc_disable %d sprite %d "
      "inter4v %d qpel %d sadct_disable %d datapart %d rvlc %d scalability %d aspect %d par %dx%d version %d "
      "build %d quant_type %d vops%s\n",
      index, bytes, result, f.headerStatus, f.vopCodingType, f.vopCoded, f.interlaced, f.topFieldFirst, f.obmcDisable,
      f.spriteEnable, f.inter4vBlocks, f.quarterSample, f.sadctDisable, f.dataPartitioned, f.reversibleVlc,
      f.scalability, f.aspectRatioInfo, f.parWidth, f.parHeight, f.encoderVersion, f.encoderBuild, f.quantType,
      vops.empty() ? " -" : vops.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, &options)) return usage();
  nubra::tools::VideoSource source;
  std::string error;
  if (!nubra::tools::readVideoSource(options.file, &source, &error)) {
    std::fprintf(stderr, "nubra_dec: %s\n", error.c_str());
    return 1;
  }
  if (options.codec < 0) options.codec = source.eightCC.find("PEM3") != std::string::npos ? 311 : 500;
  nubra::DecInitParams params{options.codec, options.mode, 0, nullptr, nullptr};
  DecoderHandle headerDecoder;  // the checker's road: stream headers and the first VOP header
  DecoderHandle fullDecoder;    // every VOP of every chunk
  if (!headerDecoder.create(params) || !fullDecoder.create(params)) {
    std::fprintf(stderr, "nubra_dec: cannot create a decoder\n");
    return 1;
  }
  void* const headerInstance = headerDecoder.get();
  void* const fullInstance = fullDecoder.get();
  // Pictures have the stream's size: an MPEG-4 or short-header stream gives its own; only a codec-311 stream,
  // which gives none, takes the container's. A size the decoder refuses ends the run here, before anything is
  // sized by it (a damaged header may claim any size).
  int width = 0, height = 0;
  bool sizeKnown = false;
  if (options.codec == 311) {
    width = source.width;
    height = source.height;
    sizeKnown = width > 0;
  } else {
    sizeKnown = findStreamPictureSize(params, source.chunks, &width, &height);
  }
  if (sizeKnown && !pictureSizeAccepted(width, height)) {
    std::fprintf(stderr, "nubra_dec: the decoder refuses pictures of %dx%d\n", width, height);
    return 1;
  }
  if (options.codec == 311 && sizeKnown) {
    // Codec-311 streams carry no size of their own: the container's size selects the picture.
    nubra::DecOutputFormat format{40, width, height, 1, 12, nubra::decFourcc("USER")};
    nubra::nubra(headerInstance, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr);
    nubra::nubra(fullInstance, nubra::DEC_OPT_OUTPUT_FORMAT, &format, nullptr);
  }
  if (options.ppLevel >= 0) {
    nubra::DecParameterRequest request{nubra::kParamPostProcessingLevel};
    nubra::DecParameterValue value{{options.ppLevel, 0, 0}};
    nubra::nubra(fullInstance, nubra::DEC_OPT_PARAMETER, &request, &value);
  }
  // --yuv, --framemd5 and --null take the shown pictures from the decoder's I420 output.
  const bool shownAsI420 = !options.yuv.empty() || options.framemd5 || options.null;
  const FormatName* format = shownAsI420              ? findFormat("i420")
                             : options.format.empty() ? nullptr
                                                      : findFormat(options.format);
  std::vector<uint8_t> picture;
  FileHandle pictures;
  if (format) {
    if (options.codec != 311) {
      if (!sizeKnown) {
        std::fprintf(stderr, "nubra_dec: no chunk of the stream gives its picture size\n");
        return 1;
      }
      if (source.width > 0 && (source.width != width || source.height != height)) {
        noteStreamSize(width, height, source.width, source.height);
      }
    }
    nubra::DecOutputFormat record{
        40, width, format->topDown ? -height : height, 1, format->bitCount, format->compression};
    if (width <= 0 || height <= 0 || nubra::nubra(fullInstance, nubra::DEC_OPT_OUTPUT_FORMAT, &record, nullptr) != 0) {
      std::fprintf(stderr, "nubra_dec: cannot select the output format for %dx%d\n", width, height);
      return 1;
    }
    if (!allocatePicture(*format, width, height, &picture)) return 1;
    if (!options.out.empty()) pictures.reset(std::fopen(options.out.c_str(), "wb"));
    if (!options.out.empty() && !pictures) {
      std::fprintf(stderr, "nubra_dec: cannot write %s\n", options.out.c_str());
      return 1;
    }
  }
  VopList vops;
  auto* full = static_cast<nubra::DecoderInstance*>(fullInstance);
  vops.output = &picture;
  vops.framemd5 = options.framemd5;
  FileHandle yuv;
  if (!options.yuv.empty()) {
    yuv.reset(std::fopen(options.yuv.c_str(), "wb"));
    if (!yuv) {
      std::fprintf(stderr, "nubra_dec: cannot write %s\n", options.yuv.c_str());
      return 1;
    }
    vops.yuv = yuv.get();
  }
  full->trace = collectVop;
  full->traceContext = &vops;

  int status = 0;
  for (size_t i = 0; i < source.chunks.size(); ++i) {
    const auto& chunk = source.chunks[i];
    nubra::DecFrameParams frame{nullptr, chunk.data(), uint32_t(chunk.size()), 0, 0, 0};
    const int result = nubra::nubra(headerInstance, nubra::DEC_OPT_FRAME, &frame, nullptr);
    vops.text.clear();
    nubra::DecFrameParams fullFrame{picture.empty() ? nullptr : picture.data(),
                                    chunk.data(),
                                    uint32_t(chunk.size()),
                                    picture.empty() ? 0 : 1,
                                    0,
                                    0};
    int fullResult = nubra::nubra(fullInstance, nubra::DEC_OPT_FRAME_STATS, &fullFrame, nullptr);
    if (fullResult == nubra::DEC_BAD_FORMAT && format &&
        followStreamSize(fullInstance, *format, chunk, &width, &height, &picture)) {
      fullFrame.outputPicture = picture.data();
      fullResult = nubra::nubra(fullInstance, nubra::DEC_OPT_FRAME_STATS, &fullFrame, nullptr);
    }
    if (result != 0 || fullResult != 0) {
      std::fprintf(stderr, "nubra_dec: chunk %zu of %s: the decoder gave result %d\n", i, options.file.c_str(),
                   result != 0 ? result : fullResult);
      status = 1;
    }
    writeDeliveredPicture(&vops);
    // A failed write shows when the file is closed.
    if (pictures && fullResult == 0) std::fwrite(picture.data(), 1, picture.size(), pictures.get());
    if (options.headers) {
      nubra::DecHeaderFields fields;
      nubra::nubraHeaderFields(headerInstance, &fields);
      printHeaders(i, chunk.size(), result != 0 ? result : fullResult, fields, vops.text);
    }
  }
  if (deliverHeldPicture(fullInstance, &picture, &vops) && pictures) {
    std::fwrite(picture.data(), 1, picture.size(), pictures.get());
  }
  const bool picturesWritten = !pictures || closePictureFile(std::move(pictures), options.out);
  const bool yuvWritten = !yuv || closePictureFile(std::move(yuv), options.yuv);
  return picturesWritten && yuvWritten ? status : 1;
}
