#pragma once
// What every input track of a mux job has: a file named on the command line, or a stream found inside the video
// file (then the file is the video, the stream index counts streams of the track's kind from 0 and the source
// track id is the stream's chunk id there, such as "01wb").

#include <cstdint>
#include <string>

class CMuxTrack {
 public:
  virtual ~CMuxTrack() = default;

  std::u16string getFile() const { return file_; }
  std::u16string getName() const { return name_; }
  std::u16string getSourceTrackID() const { return sourceTrackID_; }
  const std::u16string& getType() const { return type_; }
  const std::u16string& getLanguage() const { return language_; }
  uint32_t getFlags() const { return flags_; }
  uint32_t getStreamIndex() const { return streamIndex_; }

  void setFile(std::u16string file) { file_ = std::move(file); }
  void setName(std::u16string name) { name_ = std::move(name); }
  void setSourceTrackID(std::u16string id) { sourceTrackID_ = std::move(id); }
  void setStreamIndex(uint32_t index) { streamIndex_ = index; }

 protected:
  // Every text empty, the numbers 0: a stream found in the video, described by the setters.
  CMuxTrack() = default;
  // An input from the command line; name and source track id stay empty.
  CMuxTrack(std::u16string type, std::u16string language, std::u16string file, uint32_t flags)
      : type_(std::move(type)), file_(std::move(file)), language_(std::move(language)), flags_(flags) {}

 private:
  std::u16string type_;
  std::u16string file_;
  std::u16string language_;
  std::u16string name_;
  std::u16string sourceTrackID_;
  uint32_t flags_ = 0;
  uint32_t streamIndex_ = 0;
};
