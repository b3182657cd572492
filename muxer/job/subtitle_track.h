#pragma once
// One subtitle input of a mux job: a file named on the command line, or a bitmap subtitle stream found inside the
// video file. Before the project is generated the track settles its source, the file the generator takes: the
// input itself, or a Quib subtitle file converted from a text subtitle input, which the track then owns.

#include <cstdint>
#include <string>

class CSubtitleTrack {
 public:
  CSubtitleTrack() = default;
  CSubtitleTrack(std::u16string type, std::u16string language, std::u16string file, uint32_t flags)
      : type_(std::move(type)), file_(std::move(file)), language_(std::move(language)), flags_(flags) {}
  // Deletes a converted source file.
  virtual ~CSubtitleTrack();
  CSubtitleTrack(const CSubtitleTrack&) = delete;
  CSubtitleTrack& operator=(const CSubtitleTrack&) = delete;

  std::u16string getFile() const { return file_; }
  std::u16string getSource() const { return source_; }
  std::u16string getName() const { return name_; }
  std::u16string getSourceTrackID() const { return sourceTrackID_; }
  const std::u16string& getType() const { return type_; }
  const std::u16string& getLanguage() const { return language_; }
  uint32_t getFlags() const { return flags_; }
  uint32_t getStreamIndex() const { return streamIndex_; }

  void setFile(std::u16string file) { file_ = std::move(file); }
  void setName(std::u16string name) { name_ = std::move(name); }
  // For a stream found in the video: its chunk id there ("02sb").
  void setSourceTrackID(std::u16string id) { sourceTrackID_ = std::move(id); }
  void setStreamIndex(uint32_t index) { streamIndex_ = index; }

  // Bitmap subtitle files (".quib", ".psub", ".msub", ".pemu", ".avi", any case) are their own source; any other
  // file is a text subtitle and is converted for a width x height picture into `folder` (the system's temporary
  // folder when empty). False, with the converter's message printed and no source, when the conversion failed.
  bool prepareSource(const std::u16string& folder, int width, int height);
  // Deletes the source file when it is a converted one (it differs from the input); failures are ignored.
  void deleteTemporaryFile();

 private:
  std::u16string type_;
  std::u16string file_;
  std::u16string source_;
  std::u16string language_;
  std::u16string name_;
  std::u16string sourceTrackID_;
  uint32_t flags_ = 0;
  uint32_t streamIndex_ = 0;
};
