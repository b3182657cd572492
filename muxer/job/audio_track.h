#pragma once
// One audio input of a mux job: a file named on the command line, or an audio stream found inside the video file.

#include <cstdint>
#include <string>

class CAudioTrack {
 public:
  // Every text empty, every number 0.
  CAudioTrack() = default;
  // An input from the command line; name and sourceTrackID stay empty, the numbers 0.
  CAudioTrack(std::u16string type, std::u16string language, std::u16string file, uint32_t flags)
      : type_(std::move(type)), file_(std::move(file)), language_(std::move(language)), flags_(flags) {}
  virtual ~CAudioTrack() = default;

  std::u16string getFile() const { return file_; }
  std::u16string getName() const { return name_; }
  std::u16string getSourceTrackID() const { return sourceTrackID_; }
  const std::u16string& getType() const { return type_; }
  const std::u16string& getLanguage() const { return language_; }
  uint32_t getFlags() const { return flags_; }
  uint32_t getStreamIndex() const { return streamIndex_; }
  int32_t getBitrate() const { return bitrate_; }
  int32_t getSampleRate() const { return sampleRate_; }
  int32_t getChannels() const { return channels_; }

  void setFile(std::u16string file) { file_ = std::move(file); }
  void setName(std::u16string name) { name_ = std::move(name); }
  // For a stream found in the video: its chunk id there ("01wb").
  void setSourceTrackID(std::u16string id) { sourceTrackID_ = std::move(id); }
  void setStreamIndex(uint32_t index) { streamIndex_ = index; }
  void setBitrate(int32_t bitsPerSecond) { bitrate_ = bitsPerSecond; }
  void setSampleRate(int32_t sampleRate) { sampleRate_ = sampleRate; }
  void setChannels(int32_t channels) { channels_ = channels; }

 private:
  std::u16string type_;
  std::u16string file_;
  std::u16string language_;
  std::u16string name_;
  std::u16string sourceTrackID_;
  uint32_t streamIndex_ = 0;
  uint32_t flags_ = 0;
  int32_t bitrate_ = 0;
  int32_t sampleRate_ = 0;
  int32_t channels_ = 0;
};
