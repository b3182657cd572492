#pragma once
// What the muxer asks of its AVI sources before anything is written:
// - whether a stream it hands to the muxing library holds a header value that no player can use (see
//   avi/stream_limits.h): such a source is refused, naming the stream, the field and the value;
// - whether a video source holds fewer frames than its header announces (a file cut short, as a rule): what it
//   holds is muxed all the same, but the run says so; one that holds no frame at all is refused.
// Files that are not read as AVI (raw audio) and files the checks cannot read are left to the muxing library,
// which says what is wrong with them.

#include "project/menu_node.h"
#include "project/menu_nodes.h"

#include <cstdint>
#include <optional>
#include <string>

// The frames of a file's first video stream.
struct VideoFrames {
  uint32_t announced = 0;  // by its stream header
  uint64_t readable = 0;   // its chunks that lie wholly inside the file
  bool damaged() const { return readable < announced; }
};

// The frames of the first video stream of the AVI form that begins at `start` of the file (a later title of a
// media file starts past 0); the count of readable frames stops at `enough`. Nothing when the file cannot be read
// as AVI or has no video stream.
std::optional<VideoFrames> readVideoFrames(const std::u16string& location, uint64_t start = 0,
                                           uint64_t enough = UINT64_MAX);

// "<name> is damaged: its header announces <n> frames, <m> could be read", followed by "; the film holds <k>"
// when the film's frames are given.
std::string videoDamageMessage(const std::u16string& location, const VideoFrames& frames,
                               std::optional<uint64_t> filmFrames = std::nullopt);

// avi::unplayableStreamMessage for the first video, audio or bitmap-subtitle stream of the file whose header holds
// a value no player can use; nothing when there is none.
std::optional<std::string> findUnplayableStream(const std::u16string& location);

// The checks of every media source under the titles of the tree, as the title writer will hand them over: a
// "featureAvi" source's streams, a "featureVideo" source's first video stream, and the audio or bitmap-subtitle
// streams that the title selects of a "featureAudio" or "featureSubtitle" source (all of its kind when it selects
// none). Throws PemuException for an unplayable stream and for a video source that holds no frame of those its
// header announces.
void refuseUnusableSources(const MenuNode& root);

// Whether the source's file gives the title its video ("featureAvi", "featureVideo").
bool isVideoSource(const MediaSource& source);
