#pragma once
// Describes the streams of a media source's AVI file as MediaTrack nodes, with the track ids that the streams
// of a muxed file bear.
//
// Track ids: the video, audio and bitmap-subtitle streams of the file are numbered from 0 in stream order (other
// streams take no number), and the id is that number as two digits followed by "dc", "wb" or "sb". A file with
// one video and two audio streams gives 00dc, 01wb and 02wb. The muxing library writes its output streams in the
// same order (video, audio, bitmap subtitles), so the ids name the same streams in a source and in the output.

#include "project/menu_nodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The tracks of one point in time. The tracks have no parent; a caller that keeps one releases it from the set
// and hangs it into its tree, and the set deletes the rest.
struct TrackSet {
  std::vector<std::unique_ptr<MediaTrack>> audioTracks;     // in stream order
  std::unique_ptr<MediaTrack> videoTrack;                   // the last video stream's, or none
  std::vector<std::unique_ptr<MediaTrack>> subtitleTracks;  // bitmap-subtitle streams, in stream order
};

// One set per point in time (seconds), for a source whose location is an AVI file:
// - video: from the frame at the time (or, unless the source is a "menuAvi", the first key frame at or after it)
//   to the stream's last frame;
// - audio: from the time to the file's duration;
// - bitmap subtitles: from frame j to j + 1, j being the index of the point in time.
// Throws PemuException "Unable to open file : <path>" when the file cannot be read as AVI,
// "Unable to find video chunks in file : <path>" when its index does not reach the wanted frame, and
// "Damaged stream header of stream <n> (a length of <length> frames) in file : <path>" when a video stream's length
// does not fit a track's signed 32-bit frame numbers.
std::vector<TrackSet> addMenuMediaTracks(const MediaSource& source, const std::vector<double>& times);

// The same for several sources: every source's tracks go into the same sets (a later video track replaces an
// earlier one).
std::vector<TrackSet> addAviStreamTracks(const std::vector<const MediaSource*>& sources,
                                         const std::vector<double>& times);

// The track ids of the file's streams of one kind (kChunkKindAudio, ...), in stream order, numbered as above;
// only the headers are read. Throws PemuException "Unable to open file : <path>" when the file cannot be read as
// AVI.
std::vector<std::u16string> streamTrackIds(const MediaSource& source, int32_t kind);

// "%02d" of the number followed by the suffix ("dc", "wb" or "sb").
std::u16string makeStreamTrackId(int32_t number, std::u16string_view suffix);
