/*
 * Checks AVI sources before muxing, in two independent ways. The stream check reads the file's
 * stream lists, narrows them to those the source hands over for its title, and looks for a header
 * value that cannot be played. The frame check counts the frames of a video stream that are really
 * present. A file that either reader cannot make sense of gives an empty result, which refuses
 * nothing; only refuseUnusableSources turns a finding into an exception.
 */
#include "muxer/source_checks.h"

#include "avi/avi_structure.h"
#include "avi/stream_limits.h"
#include "muxer/node_walk.h"
#include "muxer/source_format.h"
#include "muxer/source_location.h"
#include "platform/file.h"
#include "support/exceptions.h"

#include <algorithm>
#include <vector>

namespace {

// The stream lists of the file, or nothing when it cannot be read as AVI.
std::optional<avi::AviStructure> readStructure(const std::u16string& location) {
  const platform::UniqueFd fd(platform::openFile(locationToSystem(location), platform::OpenMode::ReadOnly));
  if (!fd.valid()) return std::nullopt;
  avi::AviStructure structure;
  std::string detail;
  if (avi::readAviStructure(fd.get(), platform::sizeOfFile(fd.get()), structure, detail) !=
      avi::StructureProblem::None) {
    return std::nullopt;
  }
  return structure;
}

// Which streams of each kind a source hands over: every one, the first, or those at the given positions among
// the streams of their kind.
struct StreamChoice {
  // None is the default of each kind, so a source whose media type choiceOf does not know has no
  // stream checked.
  enum Take { None, All, First, Selected };
  Take video = None, audio = None, subtitles = None;
  std::vector<uint8_t> audioSelectors, subtitleSelectors;
};

// An empty selector list means every stream of the kind, not none. The list is empty when no track
// of the title refers to the source, and also when the source's stream ids cannot be read.
StreamChoice choiceOf(const MenuNode& title, const MediaSource& source) {
  StreamChoice choice;
  const std::u16string& type = source.getMediaType();
  if (type == u"featureAvi") {
    choice.video = choice.audio = choice.subtitles = StreamChoice::All;
  } else if (type == u"featureVideo") {
    choice.video = StreamChoice::First;
  } else if (type == u"featureAudio") {
    choice.audioSelectors = listAudioStreamSelectors(title, source);
    choice.audio = choice.audioSelectors.empty() ? StreamChoice::All : StreamChoice::Selected;
  } else if (type == u"featureSubtitle") {
    choice.subtitleSelectors = listSubtitleStreamSelectors(title, source);
    choice.subtitles = choice.subtitleSelectors.empty() ? StreamChoice::All : StreamChoice::Selected;
  }
  return choice;
}

// The position counts from 0 among the streams of one kind, so selectors {0, 2} take the first and
// the third audio stream whatever lies between them in the file.
bool isTaken(StreamChoice::Take take, const std::vector<uint8_t>& selectors, int position) {
  switch (take) {
    case StreamChoice::All:
      return true;
    case StreamChoice::First:
      return position == 0;
    case StreamChoice::Selected:
      return std::find(selectors.begin(), selectors.end(), position) != selectors.end();
    case StreamChoice::None:
      break;
  }
  return false;
}

// Two numberings run side by side: selection goes by the position within a kind, the message by
// the number in the whole file. With streams video, audio, audio, the last one is picked as audio
// 1 but reported as stream 2. The search ends at the first unplayable stream in file order.
std::optional<std::string> findUnplayable(const std::u16string& location, const avi::AviStructure& structure,
                                          const StreamChoice& choice) {
  int video = 0, audio = 0, subtitles = 0;
  for (size_t number = 0; number < structure.streams.size(); ++number) {
    const avi::StreamListChunks& list = structure.streams[number];
    bool taken = false;
    // Streams are counted within their kind as the muxing library counts them.
    switch (avi::kindOfStreamList(list)) {
      case avi::StreamListKind::Video:
        // The counter moves on whether or not the stream is taken, as otherwise the later streams
        // of this kind would get the wrong positions.
        taken = isTaken(choice.video, {}, video++);
        break;
      case avi::StreamListKind::Audio:
        taken = isTaken(choice.audio, choice.audioSelectors, audio++);
        break;
      case avi::StreamListKind::Subtitle:
        taken = isTaken(choice.subtitles, choice.subtitleSelectors, subtitles++);
        break;
      case avi::StreamListKind::Other:
        break;
    }
    if (!taken) continue;
    if (std::optional<std::string> value = avi::unplayableStreamValue(list.header, list.format)) {
      return avi::unplayableStreamMessage(static_cast<int>(number), *value, locationForMessage(location));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<VideoFrames> readVideoFrames(const std::u16string& location, uint64_t start, uint64_t enough) {
  const platform::UniqueFd fd(platform::openFile(locationToSystem(location), platform::OpenMode::ReadOnly));
  if (!fd.valid()) return std::nullopt;
  const std::optional<avi::VideoFrameCount> count =
      avi::countVideoFrames(fd.get(), platform::sizeOfFile(fd.get()), start, enough);
  // A negative stream number means that the file has no video stream.
  if (!count || count->stream < 0) return std::nullopt;
  return VideoFrames{count->announced, count->present};
}

std::string videoDamageMessage(const std::u16string& location, const VideoFrames& frames,
                               std::optional<uint64_t> filmFrames) {
  // For one announced frame and no readable one this gives "announces 1 frame, none could be
  // read".
  std::string message = locationForMessage(location) + " is damaged: its header announces " +
                        std::to_string(frames.announced) + (frames.announced == 1 ? " frame, " : " frames, ") +
                        (frames.readable == 0 ? std::string("none") : std::to_string(frames.readable)) +
                        " could be read";
  if (filmFrames) message += "; the film holds " + std::to_string(*filmFrames);
  return message;
}

// The file's ending counts as well as the media type: a "featureVideo" source with an unsupported
// ending is not treated as video here.
bool isVideoSource(const MediaSource& source) {
  const std::u16string& type = source.getMediaType();
  return (type == u"featureAvi" || type == u"featureVideo") && isSupportedSourceFile(source.getLocation());
}

std::optional<std::string> findUnplayableStream(const std::u16string& location) {
  const std::optional<avi::AviStructure> structure = readStructure(location);
  if (!structure) return std::nullopt;
  StreamChoice all;
  all.video = all.audio = all.subtitles = StreamChoice::All;
  return findUnplayable(location, *structure, all);
}

void refuseUnusableSources(const MenuNode& root) {
  // A source file used by two titles is checked for each of them, since each title may select
  // other streams of it.
  for (const Title* title : descendantsOf<Title>(root)) {
    for (const MediaSource* source : descendantsOf<MediaSource>(*title)) {
      const std::u16string& location = source->getLocation();
      if (!isSupportedSourceFile(location)) continue;
      // Stream lists that cannot be read skip only this check; the frame check below still gets
      // its turn.
      if (const std::optional<avi::AviStructure> structure = readStructure(location)) {
        if (auto unplayable = findUnplayable(location, *structure, choiceOf(*title, *source))) {
          throw PemuException(*unplayable);
        }
      }
      if (!isVideoSource(*source)) continue;
      // Whether it holds a frame at all; how many, the title writer counts.
      const std::optional<VideoFrames> frames = readVideoFrames(location, 0, 1);
      // Counting stops after one frame, so a whole file of 500 frames comes back as 500 announced
      // and 1 readable and also counts as damaged(); the test for 0 is what decides. damaged() in
      // turn lets a file pass that announces 0 frames and holds none.
      if (frames && frames->damaged() && frames->readable == 0) {
        throw PemuException(videoDamageMessage(location, *frames));
      }
    }
  }
}
