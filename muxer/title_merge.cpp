/*
 * Compares the stream formats of the titles in a menu tree and, when all agree, folds the later
 * ones into the first. checkMenuMedia works in three stages: it reads and compares the AVI files,
 * shifts tracks and numbers sources while each still sits under its own title, then moves the
 * children across and deletes the emptied titles. File reading comes before the first change, so a
 * file that cannot be opened throws while the tree is untouched.
 */
#include "muxer/title_merge.h"

#include "avi/avi_handles.h"
#include "avi/fourcc.h"
#include "muxer/node_walk.h"
#include "muxer/source_format.h"
#include "muxer/source_location.h"
#include "project/menu_nodes.h"
#include "support/exceptions.h"

#include <cstdint>
#include <cstring>

namespace {

bool isFeatureSource(const MediaSource& source) {
  return source.getMediaType() == u"featureAvi" || source.getMediaType() == u"featureVideo";
}

AviReaderHandle openOrThrow(std::u16string_view location) {
  AviReaderHandle reader = openAviReader(locationToSystem(location), 0);
  if (!reader) throw PemuException("Unable to open file : " + locationForMessage(location));
  return reader;
}

void readTitleFormats(TitleFormatSet& formats, const MenuNode& title, int titleIndex) {
  // Every later title shares one slot, so it is emptied first; otherwise the audio streams of the
  // second title would still be counted with those of the third.
  formats.slotOf(titleIndex) = TitleFormatSlot{};
  for (int32_t i = 0; i < title.getChildCount(); ++i) {
    const auto* source = dynamic_cast<const MediaSource*>(title.getChild(i));
    if (!source || !isSupportedSourceFile(source->getLocation())) continue;
    openMenuMediaAvi(formats, source->getLocation(), titleIndex);
  }
}

bool isSameTitleFormat(const TitleFormatSlot& a, const TitleFormatSlot& b) {
  if (!isSameVideoFormatRecord(a.video, b.video)) return false;
  // With equal counts the loop below can index both lists. Audio is matched by position, so the
  // same formats in another order do not agree.
  if (a.audio.size() != b.audio.size() || a.subtitles.size() != b.subtitles.size()) return false;
  for (size_t i = 0; i < a.audio.size(); ++i) {
    if (!isSameAudioFormatRecord(a.audio[i], b.audio[i])) return false;
  }
  // Bitmap-subtitle streams only need to be as many: subtitle pictures of any size and rate join.
  return true;
}

// Where each title's media begin on the joined timeline: the summed length of the feature files of the titles
// before it.
struct TimelineOffset {
  int64_t frames = 0;
  double seconds = 0.0;
};

std::vector<TimelineOffset> timelineOffsets(const std::vector<Title*>& titles) {
  std::vector<TimelineOffset> offsets(titles.size());
  TimelineOffset running;
  for (size_t i = 0; i < titles.size(); ++i) {
    // Taken before the title's own files are added: titles of 100, 200 and 50 frames begin at 0,
    // 100 and 300.
    offsets[i] = running;
    for (const MediaSource* source : descendantsOf<MediaSource>(*titles[i])) {
      if (!isFeatureSource(*source)) continue;
      AviReaderHandle reader = openOrThrow(source->getLocation());
      AviMainHeader header{};
      aviin_get_main_header(reader.get(), &header);
      // At 40000 microseconds per frame, 1000 frames add 40 seconds.
      running.seconds += header.microSecondsPerFrame * 0.000001 * header.totalFrames;
      running.frames += header.totalFrames;
    }
  }
  return offsets;
}

int32_t shifted(int32_t frame, int64_t offset) { return static_cast<int32_t>(frame + offset); }

void moveAlongTimeline(const std::vector<Title*>& titles) {
  // Opens files and may throw, so it runs before any track is changed.
  const std::vector<TimelineOffset> offsets = timelineOffsets(titles);
  int32_t featureSourceId = -1;
  for (const MediaSource* source : descendantsOf<MediaSource>(*titles[0])) {
    // The last feature source found wins; with none the id stays -1 and the tracks keep their own
    // source.
    if (isFeatureSource(*source)) featureSourceId = source->getObjectID();
  }
  for (size_t i = 0; i < titles.size(); ++i) {
    for (MediaTrack* track : descendantsOf<MediaTrack>(*titles[i])) {
      if (i > 0 && featureSourceId != -1) track->setMediaSourceID(featureSourceId);
      const std::u16string& type = track->getType();
      if (type == u"video" || type == u"subtitle") {
        // Video and subtitle tracks count frames, audio tracks seconds, hence the two offsets. A
        // track from 0 to 199 in a title that begins at frame 100 becomes 100 to 299.
        track->setStartFrame(shifted(track->getStartFrame(), offsets[i].frames));
        track->setEndFrame(shifted(track->getEndFrame(), offsets[i].frames));
      } else if (type == u"audio") {
        track->setStartTime(track->getStartTime() + offsets[i].seconds);
        track->setEndTime(track->getEndTime() + offsets[i].seconds);
      }
    }
    // The title's index becomes the group, so the first title's sources are group 0 and can still
    // be told from the joined ones when all sit under one title.
    for (MediaSource* source : descendantsOf<MediaSource>(*titles[i])) source->setSourceGroup(static_cast<int32_t>(i));
  }
}

// Every node of the tree, the root first, each node before its descendants.
template <typename Visit>
void visitTree(MenuNode& node, const Visit& visit) {
  visit(node);
  for (int32_t i = 0; i < node.getChildCount(); ++i) visitTree(*node.getChild(i), visit);
}

// Actions that named the joined title now play or select in the first title, which holds its media.
void retargetTitleReferences(MenuNode& root, int32_t fromId, int32_t toId) {
  visitTree(root, [&](MenuNode& node) {
    if (auto* play = dynamic_cast<PlayAction*>(&node)) {
      if (play->getTitleID() == fromId) play->setTitleID(toId);
    } else if (auto* select = dynamic_cast<TrackSelectAction*>(&node)) {
      if (select->getTitleID() == fromId) select->setTitleID(toId);
    }
  });
}

void joinInto(MenuNode& root, MenuNode& first, MenuNode* later) {
  while (later->getChildCount() > 0) {
    // Taking the front child each time keeps the order, since the rest move up. It is detached
    // before it is added, so it does not hang under two parents.
    MenuNode* child = later->getChild(0);
    later->removeChild(child);
    first.addChild(child);
    child->setParent(&first);
  }
  // Leaves the tree before the delete below, so no parent keeps a pointer to it; the ids are read
  // while the title still exists.
  if (MenuNode* parent = later->getParent()) parent->removeChild(later);
  retargetTitleReferences(root, later->getObjectID(), first.getObjectID());
  delete later;
}

}  // namespace

// The whole extra array is compared, also bytes beyond extraSize, while the chunk id is compared
// as text and ends at a null character.
bool isSameAudioFormatRecord(const AviAudioFormat& a, const AviAudioFormat& b) {
  return a.initialFrames == b.initialFrames && a.scale == b.scale && a.rate == b.rate && a.start == b.start &&
         a.sampleSize == b.sampleSize && a.formatTag == b.formatTag && a.channels == b.channels &&
         a.samplesPerSecond == b.samplesPerSecond && a.averageBytesPerSecond == b.averageBytesPerSecond &&
         a.blockAlign == b.blockAlign && a.bitsPerSample == b.bitsPerSample && a.extraSize == b.extraSize &&
         std::memcmp(a.extra, b.extra, sizeof a.extra) == 0 && std::strncmp(a.chunkId, b.chunkId, 4) == 0;
}

bool isSameVideoFormatRecord(const AviVideoFormat& a, const AviVideoFormat& b) {
  return a.rate == b.rate && a.scale == b.scale && a.width == b.width && a.height == b.height &&
         std::strncmp(a.eightCC, b.eightCC, sizeof a.eightCC) == 0 && a.hasStreamData == b.hasStreamData &&
         a.streamDataHeader == b.streamDataHeader && a.quality == b.quality && a.streamDataSize == b.streamDataSize &&
         std::strncmp(a.chunkId, b.chunkId, 4) == 0;
}

void openMenuMediaAvi(TitleFormatSet& formats, std::u16string_view location, int titleIndex) {
  AviReaderHandle reader = openOrThrow(location);
  TitleFormatSlot& slot = formats.slotOf(titleIndex);
  int32_t streamCount = 0, streamDataCount = 0;
  aviin_get_summary(reader.get(), &streamCount, &streamDataCount);
  for (int32_t k = 0; k < streamCount; ++k) {
    // Starts as unknown so that a stream whose type is not filled in matches no branch and is
    // skipped.
    int32_t type = kChunkKindUnknown;
    aviin_get_track_type(reader.get(), k, &type);
    uint32_t length = 0;
    if (type == kChunkKindVideo) {
      aviin_get_video_format(reader.get(), k, &slot.video, &length);
      slot.video.streamData = nullptr;
      slot.video.name = nullptr;
    } else if (type == kChunkKindAudio) {
      AviAudioFormat audio{};
      aviin_get_audio_format(reader.get(), k, &audio);
      audio.name = nullptr;
      slot.audio.push_back(audio);
    } else if (type == kChunkKindBitmapSubtitle) {
      AviVideoFormat subtitle{};
      aviin_get_bitmap_subtitle_format(reader.get(), k, &subtitle, &length);
      subtitle.streamData = nullptr;
      subtitle.name = nullptr;
      slot.subtitles.push_back(subtitle);
    }
  }
}

void checkMenuMedia(MenuNode& root) {
  const std::vector<Title*> titles = descendantsOf<Title>(root);
  TitleFormatSet formats;
  for (size_t i = 0; i < titles.size(); ++i) {
    readTitleFormats(formats, *titles[i], static_cast<int>(i));
    // One title that differs ends the whole check: nothing is joined, not even the titles that did
    // agree.
    if (i > 0 && !isSameTitleFormat(formats.first, formats.compared)) return;
  }
  if (titles.size() < 2) return;

  // Must precede the joining, which removes the boundaries between titles that the offsets and
  // group numbers depend on.
  moveAlongTimeline(titles);
  for (size_t i = 1; i < titles.size(); ++i) joinInto(root, *titles[0], titles[i]);
}
