/*
 * Turns the headers of AVI files into MediaTrack nodes, one TrackSet per requested time.
 * addMenuMediaTracks is the one-source case of addAviStreamTracks, which sizes the sets first and
 * lets addSourceTracks fill them source by source. That path and streamTrackIds both number
 * streams through forEachNumberedStream, so an id from one names the same stream in the other. A
 * reader is open only while its source is handled; the sets own the tracks.
 */
#include "muxer/stream_tracks.h"

#include "avi/avi_handles.h"
#include "avi/fourcc.h"
#include "muxer/source_location.h"
#include "muxer/video_key_frames.h"
#include "support/exceptions.h"
#include "support/text_convert.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr std::u16string_view kMenuAvi = u"menuAvi";

// The frame shown at time t: t / seconds per frame, cut toward zero. A file that gives no frame duration has
// only its first frame to offer.
int32_t frameAtTime(double t, double secondsPerFrame) {
  // The negated test also sends a NaN duration here, along with zero and negative ones.
  if (!(secondsPerFrame > 0.0)) return 0;
  const double frame = std::trunc(t / secondsPerFrame);
  // The limits are applied before the cast, since converting a double outside the int32_t range is
  // undefined; NaN fails this comparison and gives the minimum. An ordinary case: 2.5 s at 0.04 s
  // per frame is 62.5, so frame 62.
  if (!(frame > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (frame >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(frame);
}

// The track refers to its source by object id, not by pointer. Start and end are left to the
// caller: frames for video and subtitles, seconds for audio.
std::unique_ptr<MediaTrack> newTrack(const MediaSource& source, const std::u16string& trackId,
                                     std::u16string_view type) {
  auto track = std::make_unique<MediaTrack>();
  track->setMediaSourceID(source.getObjectID());
  track->setTrackID(trackId);
  track->setType(type);
  return track;
}

// Never returns an empty handle, so callers use the reader unchecked.
AviReaderHandle openSource(const MediaSource& source) {
  AviReaderHandle reader = openAviReader(locationToSystem(source.getLocation()), 0);
  if (!reader) throw PemuException("Unable to open file : " + locationForMessage(source.getLocation()));
  return reader;
}

// Calls visit(stream, type, id) for the video, audio and bitmap-subtitle streams of the file, in stream order,
// with their track ids; other streams take no number.
template <typename Visit>
void forEachNumberedStream(AviReader* reader, Visit visit) {
  int32_t streamCount = 0, streamDataCount = 0;
  aviin_get_summary(reader, &streamCount, &streamDataCount);
  int32_t number = 0;
  for (int32_t k = 0; k < streamCount; ++k) {
    // Set anew for each stream, so that a query which leaves it untouched cannot pass on the
    // previous stream's type.
    int32_t type = kChunkKindUnknown;
    aviin_get_track_type(reader, k, &type);
    const char16_t* suffix = type == kChunkKindVideo            ? u"dc"
                             : type == kChunkKindAudio          ? u"wb"
                             : type == kChunkKindBitmapSubtitle ? u"sb"
                                                                : nullptr;
    // k addresses the stream in the reader, number only forms the id, and they drift apart after
    // an unnumbered stream: video, other, audio gives k = 0 with 00dc and k = 2 with 01wb.
    if (suffix) visit(k, type, makeStreamTrackId(number++, suffix));
  }
}

// sets must hold at least as many entries as times, because both are indexed by the same j.
void addSourceTracks(const MediaSource& source, const std::vector<double>& times, std::vector<TrackSet>& sets) {
  const std::string path = locationForMessage(source.getLocation());
  AviReaderHandle reader = openSource(source);
  AviMainHeader main{};
  aviin_get_main_header(reader.get(), &main);
  // 40000 microseconds per frame give 0.04 s, and 250 such frames a duration of 10 s.
  const double secondsPerFrame = main.microSecondsPerFrame * 0.000001;
  const double duration = main.totalFrames * secondsPerFrame;
  const bool startsAtKeyFrame = source.getMediaType() != kMenuAvi;

  forEachNumberedStream(reader.get(), [&](int32_t k, int32_t type, const std::u16string& id) {
    if (type == kChunkKindVideo) {
      AviVideoFormat format;
      uint32_t length = 0;
      aviin_get_video_format(reader.get(), k, &format, &length);
      // The track's frame numbers are signed 32-bit values: a longer stream is a damaged header.
      if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        throw PemuException("Damaged stream header of stream " + std::to_string(k) + " (a length of " +
                            std::to_string(length) + " frames) in file : " + path);
      }
      for (size_t j = 0; j < times.size(); ++j) {
        int32_t startFrame = frameAtTime(times[j], secondsPerFrame);
        if (startsAtKeyFrame) startFrame = findStartKeyFrame(reader.get(), path, k, startFrame, length);
        std::unique_ptr<MediaTrack> track = newTrack(source, id, u"video");
        track->setStartFrame(startFrame);
        // The end frame is inclusive: a length of 250 ends at frame 249.
        track->setEndFrame(static_cast<int32_t>(length) - 1);
        // Assignment, not appending: a later video stream replaces the track of an earlier one,
        // while audio and subtitle tracks accumulate.
        sets[j].videoTrack = std::move(track);
      }
    } else if (type == kChunkKindAudio) {
      for (size_t j = 0; j < times.size(); ++j) {
        std::unique_ptr<MediaTrack> track = newTrack(source, id, u"audio");
        track->setStartTime(times[j]);
        // The end comes from the main header's frame count, not from the audio stream's own
        // length.
        track->setEndTime(duration);
        sets[j].audioTracks.push_back(std::move(track));
      }
    } else {
      for (size_t j = 0; j < times.size(); ++j) {
        std::unique_ptr<MediaTrack> track = newTrack(source, id, u"subtitle");
        // The time's value plays no part here: for the times 0 and 5 s the second set's subtitle
        // tracks run from 1 to 2.
        track->setStartFrame(static_cast<int32_t>(j));
        track->setEndFrame(static_cast<int32_t>(j) + 1);
        sets[j].subtitleTracks.push_back(std::move(track));
      }
    }
  });
}

}  // namespace

std::u16string makeStreamTrackId(int32_t number, std::u16string_view suffix) {
  std::u16string id = intToWString(number);
  if (number >= 0 && number < 10) id.insert(id.begin(), u'0');  // at least two digits
  return id.append(suffix);
}

std::vector<TrackSet> addAviStreamTracks(const std::vector<const MediaSource*>& sources,
                                         const std::vector<double>& times) {
  // Sized before any source is read, so the result has one entry per time even when there are no
  // sources.
  std::vector<TrackSet> sets(times.size());
  for (const MediaSource* source : sources) addSourceTracks(*source, times, sets);
  return sets;
}

std::vector<TrackSet> addMenuMediaTracks(const MediaSource& source, const std::vector<double>& times) {
  return addAviStreamTracks({&source}, times);
}

std::vector<std::u16string> streamTrackIds(const MediaSource& source, int32_t kind) {
  AviReaderHandle reader = openSource(source);
  std::vector<std::u16string> ids;
  forEachNumberedStream(reader.get(), [&](int32_t, int32_t type, const std::u16string& id) {
    // Filtering comes after numbering, so the ids keep their gaps: the audio streams of a video,
    // audio, audio file are 01wb and 02wb.
    if (type == kind) ids.push_back(id);
  });
  return ids;
}
