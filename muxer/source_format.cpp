/*
 * Answers what the title writer needs to know about a source's streams. The file's ending decides
 * whether it is opened at all; its video and audio formats are then read through the AVI reader
 * and compared with those of the source before it, which SourceFormatCheck remembers per kind.
 * Separately, the track ids a title uses are turned into stream positions, by matching them with
 * the ids of the source's streams.
 */
#include "muxer/source_format.h"

#include "avi/avi_handles.h"
#include "avi/fourcc.h"
#include "muxer/cli/file_extensions.h"
#include "muxer/node_walk.h"
#include "muxer/source_location.h"
#include "muxer/stream_tracks.h"
#include "support/exceptions.h"

#include <cstring>

namespace {

constexpr std::string_view kInWriteTitle = " in PemuMediaGenerator::writeTitle";

// The records keep no pointer into a reader that is gone.
void forgetReaderData(AviVideoFormat& video) {
  video.streamData = nullptr;
  video.name = nullptr;
}
void forgetReaderData(AviAudioFormat& audio) { audio.name = nullptr; }

// Position k is selected when the k-th stream of the kind has a wanted id: ids {a, b, c} with a
// and c wanted give {0, 2}. The result follows stream order, not the order of the title's tracks.
// It is empty for an unsupported file, a source no track refers to, or ids that cannot be read;
// only the last is logged.
std::vector<uint8_t> listStreamSelectors(const MenuNode& title, const MediaSource& source, bool audio,
                                         const GeneratorLogSink& log) {
  std::vector<uint8_t> selectors;
  if (!isSupportedSourceFile(source.getLocation())) return selectors;
  const std::set<std::u16string> wanted = collectSourceTrackIds(title, source.getObjectID());
  if (wanted.empty()) return selectors;
  // The streams are numbered as the header menu's track builder numbers them; their chunks play no part.
  std::vector<std::u16string> ids;
  try {
    ids = streamTrackIds(source, audio ? kChunkKindAudio : kChunkKindBitmapSubtitle);
  } catch (const PemuException& e) {
    logTo(log, e.getMessage());
    return selectors;
  }
  for (size_t k = 0; k < ids.size(); ++k) {
    if (wanted.count(ids[k])) selectors.push_back(static_cast<uint8_t>(k));
  }
  return selectors;
}

}  // namespace

bool isSupportedSourceFile(std::u16string_view name) {
  // A name shorter than an ending never ends in it, so the five-character endings need no length test of their own.
  for (std::u16string_view suffix : {u".avi", u".psub", u".quib", u".msub", u".pemu"}) {
    if (endsWithIgnoringCase(name, suffix)) return true;
  }
  return false;
}

// Rate and scale are compared one by one, not as a quotient, so 25/1 and 50/2 count as different.
// The code is compared up to 8 characters and needs no terminator when it fills them all.
bool isSameVideoFormat(const AviVideoFormat& a, const AviVideoFormat& b) {
  return a.rate == b.rate && a.scale == b.scale && a.width == b.width && a.height == b.height &&
         std::strncmp(a.eightCC, b.eightCC, 8) == 0;
}

bool isSameAudioFormat(const AviAudioFormat& a, const AviAudioFormat& b) {
  return a.scale == b.scale && a.rate == b.rate && a.start == b.start && a.sampleSize == b.sampleSize;
}

// Reports failure only through the log. A record that could not be filled may keep what the caller
// put there, which is why checkSourceFormat passes zeroed ones.
void readSourceFormats(const MediaSource& source, AviVideoFormat& video, AviAudioFormat& audio,
                       const GeneratorLogSink& log) {
  const std::string path = locationToSystem(source.getLocation());
  AviReaderHandle reader = openAviReader(path, 1);
  if (!reader) {
    logTo(log, "Unable to open file : " + path + std::string(kInWriteTitle));
    return;
  }
  int32_t streamCount = 0, streamDataCount = 0;
  if (aviin_get_summary(reader.get(), &streamCount, &streamDataCount) != 0) {
    logTo(log, "Unable to call aviin_get_summary for file : " + path + std::string(kInWriteTitle));
    return;
  }
  bool videoSeen = false, audioSeen = false;
  for (int32_t k = 0; k < streamCount && !(videoSeen && audioSeen); ++k) {
    // Set afresh for each stream, because the call's result is not looked at: a query that leaves
    // it untouched must not pass for the previous stream's kind.
    int32_t type = kChunkKindUnknown;
    aviin_get_track_type(reader.get(), k, &type);
    if (type == kChunkKindVideo) {
      uint32_t length = 0;
      if (aviin_get_video_format(reader.get(), k, &video, &length) != 0) {
        logTo(log, "Unable to call aviin_get_video_format for file : " + path + std::string(kInWriteTitle));
        break;
      }
      forgetReaderData(video);
      videoSeen = true;
    } else if (type == kChunkKindAudio) {
      if (aviin_get_audio_format(reader.get(), k, &audio) != 0) {
        logTo(log, "Unable to call aviin_get_audio_format for file : " + path + std::string(kInWriteTitle));
        break;
      }
      forgetReaderData(audio);
      audioSeen = true;
    }
  }
}

// Returns true when the format differs from that of the previous source of the same kind. Each
// supported source becomes the new reference even when it differs, so formats A, B, B give false,
// true, false. A "featureAvi" source is compared by its video alone, and an unsupported file
// leaves the references as they are.
bool SourceFormatCheck::checkSourceFormat(const MediaSource& source) {
  if (!isSupportedSourceFile(source.getLocation())) return false;
  AviVideoFormat video{};
  AviAudioFormat audio{};
  readSourceFormats(source, video, audio, log_);
  const std::u16string& type = source.getMediaType();
  bool same = true;
  if (type == u"featureVideo" || type == u"featureAvi") {
    if (savedVideo_) same = isSameVideoFormat(video, *savedVideo_);
    savedVideo_ = video;
  } else if (type == u"featureAudio") {
    if (savedAudio_) same = isSameAudioFormat(audio, *savedAudio_);
    savedAudio_ = audio;
  }
  return !same;
}

// The next source of either kind then has nothing to be compared with and gives false.
void SourceFormatCheck::reset() {
  savedVideo_.reset();
  savedAudio_.reset();
}

// Several tracks may name the same stream of a source; the set keeps its id once.
std::set<std::u16string> collectSourceTrackIds(const MenuNode& node, int32_t sourceObjectID) {
  std::set<std::u16string> ids;
  for (const MediaTrack* track : descendantsOf<MediaTrack>(node)) {
    if (track->getMediaSourceID() == sourceObjectID) ids.insert(track->getSourceTrackID());
  }
  return ids;
}

std::vector<uint8_t> listAudioStreamSelectors(const MenuNode& title, const MediaSource& source,
                                              const GeneratorLogSink& log) {
  return listStreamSelectors(title, source, true, log);
}

std::vector<uint8_t> listSubtitleStreamSelectors(const MenuNode& title, const MediaSource& source,
                                                 const GeneratorLogSink& log) {
  return listStreamSelectors(title, source, false, log);
}
