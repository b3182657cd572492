#pragma once
// One audio input of a mux job: a file named on the command line, or an audio stream found inside the video file,
// with what the checker library reported of that stream.

#include "muxer/job/mux_track.h"

#include <cstdint>
#include <string>

class CAudioTrack : public CMuxTrack {
 public:
  CAudioTrack() = default;
  CAudioTrack(std::u16string type, std::u16string language, std::u16string file, uint32_t flags)
      : CMuxTrack(std::move(type), std::move(language), std::move(file), flags) {}

  int32_t getBitrate() const { return bitrate_; }
  int32_t getSampleRate() const { return sampleRate_; }
  int32_t getChannels() const { return channels_; }
  void setBitrate(int32_t bitsPerSecond) { bitrate_ = bitsPerSecond; }
  void setSampleRate(int32_t sampleRate) { sampleRate_ = sampleRate; }
  void setChannels(int32_t channels) { channels_ = channels; }

 private:
  int32_t bitrate_ = 0;
  int32_t sampleRate_ = 0;
  int32_t channels_ = 0;
};
