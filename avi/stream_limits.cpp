#include "avi/stream_limits.h"

#include "avi/riff.h"
#include "platform/byte_order.h"

namespace avi {

namespace {

constexpr size_t kBitmapInfoSize = 40;
constexpr size_t kWaveSampleRateEnd = 8;  // the sample rate is the wave format's second field, at 4

std::optional<std::string> zeroField(const std::string& field, uint32_t value) {
  if (value != 0) return std::nullopt;
  return field + " of 0";
}

// Rate and scale of a video or audio stream header (`kind` with its article: "a video").
std::optional<std::string> unplayableTiming(const std::string& kind, const AviStreamHeader& header) {
  if (auto zero = zeroField(kind + " rate", header.rate)) return zero;
  return zeroField(kind + " scale", header.scale);
}

// The picture size of a bitmap info header.
std::optional<std::string> unplayablePicture(const std::string& kind, const std::vector<uint8_t>& format) {
  if (auto zero = zeroField("a " + kind + " picture width", getLe32(format.data() + 4))) return zero;
  return zeroField("a " + kind + " picture height", getLe32(format.data() + 8));
}

}  // namespace

std::optional<std::string> unplayableStreamValue(const AviStreamHeader& header, const std::vector<uint8_t>& format) {
  if (header.type == fourcc("vids") && format.size() >= kBitmapInfoSize) {
    if (sameLetters(format.data() + 16, "PMSB")) return unplayablePicture("bitmap-subtitle", format);
    if (auto timing = unplayableTiming("a video", header)) return timing;
    // scale / rate seconds within 1 ms .. 10 s, compared without a division.
    const uint64_t scale = header.scale;
    const uint64_t rate = header.rate;
    if (scale * 1000 < rate || scale > rate * 10) {
      return "a video frame duration of scale/rate = " + std::to_string(scale) + "/" + std::to_string(rate) +
             " s, outside 1 ms to 10 s";
    }
    return unplayablePicture("video", format);
  }
  if (header.type == fourcc("auds") && format.size() >= kWaveSampleRateEnd) {
    if (auto timing = unplayableTiming("an audio", header)) return timing;
    const uint32_t sampleRate = getLe32(format.data() + 4);
    if (sampleRate == 0) return std::string("an audio sample rate of 0 Hz");
    if (sampleRate > kHighestAudioSampleRate) {
      return "an audio sample rate of " + std::to_string(sampleRate) + " Hz, above " +
             std::to_string(kHighestAudioSampleRate) + " Hz";
    }
  }
  return std::nullopt;
}

std::string unplayableStreamMessage(int number, const std::string& value, const std::string& path) {
  return "Unplayable stream header of stream " + std::to_string(number) + " (" + value + ") in file : " + path;
}

}  // namespace avi
