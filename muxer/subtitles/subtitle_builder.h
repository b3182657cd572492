#pragma once
// Writes Quib subtitle files: AVI files with one bitmap subtitle stream ("pemu"/"PMSB", named "sub") whose
// chunks each hold one Quib packet. Pictures come from the text subtitle converter (a subtitle file of the mux
// job) or from the menu text rasteriser (the buttons of a header menu).

#include "avi/avi_writer.h"
#include "muxer/subtitles/ps_converter.h"
#include "platform/text_raster/font_match.h"
#include "project/menu_nodes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SubtitleBuildOptions {
  // The face to draw with; the system's subtitle face when none is given.
  std::optional<platform::FontFile> font;
  // Receives warnings and notices of skipped subtitles; they go to standard output when none is given.
  SubtitleMessageSink messages;
};

struct SubtitleBuildResult {
  bool succeeded = false;
  uint32_t packetCount = 0;
  std::string error;  // why nothing usable was written; the output file is then gone
};

class SubtitleBuilder {
 public:
  explicit SubtitleBuilder(SubtitleBuildOptions options = {});

  // Converts the SRT or MicroDVD file inputPath into the Quib subtitle file outputPath for a frame of
  // renderWidth x renderHeight. fullFrameFlags, when given, holds one flag per subtitle in file order; a non-zero
  // flag places that picture over the whole frame instead of at the bottom. Subtitles whose times or picture do
  // not fit a packet are skipped with a message. The file is written beside its name and takes it only when whole.
  // Fails, leaving an older file of that name as it was, when the output is the input, the input cannot be read,
  // holds no subtitle, or not one subtitle could be written.
  SubtitleBuildResult buildSubtitleAvi(const std::u16string& inputPath, const std::u16string& outputPath,
                                       int32_t renderWidth, int32_t renderHeight,
                                       const std::vector<int32_t>* fullFrameFlags = nullptr);

  // Creates a Quib subtitle file for pictures of width x height. Throws PemuException when the file cannot be
  // made or its stream added.
  AviWriter* openSubtitleAvi(const std::u16string& path, int32_t width, int32_t height);
  // Writes one full-frame packet per button: packet i shows every button's text, each from the left and top of
  // its rectangle, with button i highlighted. The first packet's time text starts at 00:00:00:000. False when a
  // rectangle is missing or a picture or a write failed; the packets written so far stay.
  bool writeMenuTextSubtitles(AviWriter* writer, int32_t width, int32_t height,
                              const std::vector<const MenuRectangle*>& rectangles,
                              const std::vector<std::u16string>& texts);
  // Finishes the file; 0, or 1 when it could not be finished.
  int closeSubtitleAvi(AviWriter* writer);
  // Gives up a file made by openSubtitleAvi, so that no unfinished picture file is left looking whole: the writer
  // (null once closed) is freed and the file removed.
  void abandonSubtitleAvi(AviWriter* writer, const std::u16string& path);

 private:
  void report(const std::string& message) const;

  SubtitleBuildOptions options_;
};
