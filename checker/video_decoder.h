#pragma once
// The checker's view of the video decoder: create an instance for one codec generation, parse the headers of one
// chunk, read back the stream header fields. The run talks to the decoder only through this seam, so that its
// chunk checks can be driven by a scripted decoder in tests; the real one is the decoder core's entry.

#include <cstdint>
#include <functional>
#include <memory>

namespace vettle {

// The stream-header fields the decoder has parsed, valid while headerStatus is 0 (a VOL was accepted).
struct HeaderFields {
  int32_t headerStatus = 2;
  int32_t vopCodingType = 0;
  int32_t vopCoded = 0;
  int32_t interlaced = 0;
  int32_t topFieldFirst = 0;
  int32_t obmcDisable = 1;
  int32_t spriteEnable = 0;
  int32_t inter4vBlocks = 0;
  int32_t quarterSample = 0;
  int32_t sadctDisable = 0;
  int32_t dataPartitioned = 0;
  int32_t reversibleVlc = 0;
  int32_t scalability = 0;
  int32_t aspectRatioInfo = 0;
  int32_t parWidth = 0;
  int32_t parHeight = 0;
  int32_t encoderVersion = 0;
  int32_t encoderBuild = 0;
  int32_t quantType = 0;
};

inline constexpr int kCodecVersion311 = 311;
inline constexpr int kCodecVersionMpeg4 = 500;

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;  // releases the instance
  // Makes the instance: 0, or the decoder's result code.
  virtual int create(int codecVersion) = 0;
  // Parses the stream headers and the first VOP header of one chunk (no picture is produced): 0 or the
  // decoder's result code.
  virtual int parseFrame(const uint8_t* data, uint32_t size, uint32_t stride) = 0;
  virtual HeaderFields headerFields() const = 0;
};

using VideoDecoderFactory = std::function<std::unique_ptr<VideoDecoder>()>;

}  // namespace vettle
