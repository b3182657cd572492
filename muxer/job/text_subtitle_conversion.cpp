#include "muxer/job/text_subtitle_conversion.h"

#include "muxer/source_location.h"
#include "muxer/subtitles/subtitle_conversion.h"
#include "platform/temp_file.h"

#include <cstdio>

std::optional<std::u16string> convertTextSubtitle(const std::u16string& file, const std::u16string& folder, int width,
                                                  int height) {
  // The converted file gets a new name of its own, made exclusively, so the shared temporary folder is safe too.
  const std::string target = folder.empty() ? platform::tempDirectory() : locationToSystem(folder);
  const TextSubtitleConversion conversion = convertTextSubtitleFile(file, target, width, height);
  if (!conversion.succeeded()) {
    std::fprintf(stderr, "%s\n", conversion.error.c_str());
    return std::nullopt;
  }
  return conversion.quibPath;
}
