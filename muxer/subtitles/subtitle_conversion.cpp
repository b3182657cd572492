/*
 * Gives one text subtitle file its own output in the run folder: it reserves a uniquely named
 * file, has SubtitleBuilder write the pictures there, and returns either the path or an error. The
 * reserved file is removed again when the builder fails.
 */
#include "muxer/subtitles/subtitle_conversion.h"

#include "muxer/source_location.h"
#include "muxer/subtitles/subtitle_builder.h"
#include "platform/file.h"
#include "platform/temp_file.h"
#include "support/utf8.h"

// Only the last extension goes: "subs/film.en.srt" gives "film.en", while ".srt" gives an empty
// name, which the conversion replaces with "subtitle-".
std::u16string subtitleBaseName(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"/\\");
  std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name;
}

TextSubtitleConversion convertTextSubtitleFile(const std::u16string& inputPath, const std::string& runFolder,
                                               int32_t width, int32_t height, SubtitleMessageSink messages) {
  TextSubtitleConversion conversion;
  if (runFolder.empty()) {
    conversion.error = "No run folder to convert " + locationForMessage(inputPath) + " into";
    return conversion;
  }
  const std::string base = locationToSystem(subtitleBaseName(inputPath));
  std::string target = base.empty() ? "" : platform::createTempFile(base + "-", ".quib", runFolder);
  // A name too long for the file system, or one that cannot be written, still gets a file of its own.
  if (target.empty()) target = platform::createTempFile("subtitle-", ".quib", runFolder);
  if (target.empty()) {
    conversion.error = "Unable to create a file for the converted subtitles in " + runFolder;
    return conversion;
  }
  const std::u16string wideTarget = decodeUtf8String(target).value_or(u"");
  SubtitleBuilder builder({std::nullopt, std::move(messages)});
  const SubtitleBuildResult result = builder.buildSubtitleAvi(inputPath, wideTarget, width, height);
  if (!result.succeeded) {
    // The builder leaves a file already under the output name alone when it fails, so the one
    // reserved above has to be removed here.
    platform::removeFile(target);
    conversion.error = result.error;
    return conversion;
  }
  conversion.quibPath = wideTarget;
  return conversion;
}
