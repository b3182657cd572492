#pragma once
// What the title writer asks about each media source before handing it to the muxing library: do its formats
// differ from those of the source of its kind checked before it (the library must then keep every stream's own
// header), and which audio or bitmap-subtitle streams of its file does the title use.

#include "avi/avi_records.h"
#include "muxer/generator_log.h"
#include "project/menu_nodes.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// True when the name ends, ignoring case, in ".avi", or, for names of at least 5 characters, in ".psub",
// ".quib", ".msub" or ".pemu": the files that are read as AVI files. Other sources (raw MP3, MP2 or AC-3 audio)
// are never opened here.
bool isSupportedSourceFile(std::u16string_view name);

// Rate, scale, frame size and the handler and compression codes (as text, up to a NUL).
bool isSameVideoFormat(const AviVideoFormat& a, const AviVideoFormat& b);
// The stream header's scale, rate, start and sample size; the wave format is not compared.
bool isSameAudioFormat(const AviAudioFormat& a, const AviAudioFormat& b);

// Fills the records from the first video stream and the first audio stream of the source's file (a further video
// stream met before the first audio stream replaces the video record). Failures are logged and leave the records
// with what was read so far. The records' name and data pointers are cleared: they would outlive the reader.
void readSourceFormats(const MediaSource& source, AviVideoFormat& video, AviAudioFormat& audio,
                       const GeneratorLogSink& log);

// The formats of the last video source and the last audio source checked in a run, which may belong to an
// earlier title. The media generator keeps one for its run and clears it when a run starts.
class SourceFormatCheck {
 public:
  explicit SourceFormatCheck(GeneratorLogSink log = {}) : log_(std::move(log)) {}

  // True when the source's formats differ from the saved ones of its kind. A "featureVideo" or "featureAvi"
  // source is compared by its video format, a "featureAudio" source by its audio format, and its record then
  // becomes the saved one; the first source of a kind never differs. Sources of any other type, and files that
  // are not read as AVI, never differ and change nothing.
  bool checkSourceFormat(const MediaSource& source);

  void reset();
  const std::optional<AviVideoFormat>& savedVideoFormat() const { return savedVideo_; }
  const std::optional<AviAudioFormat>& savedAudioFormat() const { return savedAudio_; }

 private:
  GeneratorLogSink log_;
  std::optional<AviVideoFormat> savedVideo_;
  std::optional<AviAudioFormat> savedAudio_;
};

// The sourceTrackID of every MediaTrack in the subtree below the node (the node itself excluded) whose
// mediaSourceID is the given one.
std::set<std::u16string> collectSourceTrackIds(const MenuNode& node, int32_t sourceObjectID);

// The positions, among the audio (or bitmap-subtitle) streams of the source's file, counting from 0, of the
// streams whose track id some MediaTrack of the title names for this source. Empty when the file is not read as
// AVI, when the title names no track of the source, or when the file cannot be described (the reason is logged);
// the caller then hands the library the whole file.
std::vector<uint8_t> listAudioStreamSelectors(const MenuNode& title, const MediaSource& source,
                                              const GeneratorLogSink& log = {});
std::vector<uint8_t> listSubtitleStreamSelectors(const MenuNode& title, const MediaSource& source,
                                                 const GeneratorLogSink& log = {});
