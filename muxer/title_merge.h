#pragma once
// Joining titles whose media are alike into one title, so that they are muxed into one output: the sources of
// the later titles become source groups 1, 2, ... of the first title (the muxing library appends them to the
// first group's streams), their tracks move along the joined timeline, references to the later titles are
// turned to the first, and the later titles leave the tree.

#include "avi/avi_records.h"
#include "project/menu_node.h"

#include <string_view>
#include <vector>

// The stream formats found in the AVI sources of one title.
struct TitleFormatSlot {
  AviVideoFormat video{};  // the last video stream's
  std::vector<AviAudioFormat> audio;
  std::vector<AviVideoFormat> subtitles;  // bitmap-subtitle streams
};

// The working record of one merge check: the first title's formats and those of the title compared with them.
struct TitleFormatSet {
  TitleFormatSlot first;
  TitleFormatSlot compared;
  TitleFormatSlot& slotOf(int titleIndex) { return titleIndex == 0 ? first : compared; }
};

// Every field but the stream name: the stream header values, the wave format with its 22 extra bytes, and the
// language code as text.
bool isSameAudioFormatRecord(const AviAudioFormat& a, const AviAudioFormat& b);
// Rate, scale, frame size, the handler and compression codes as text, the stream-data flag, header word and
// size, the quality and the 4-character code; not the stream data, its position in the file or the name.
bool isSameVideoFormatRecord(const AviVideoFormat& a, const AviVideoFormat& b);

// Adds the streams of the AVI file at the location to the title's slot: video streams replace the video record,
// audio and bitmap-subtitle streams are appended. The records' name and data pointers are cleared: they would
// outlive the reader. Throws PemuException "Unable to open file : <path>".
void openMenuMediaAvi(TitleFormatSet& formats, std::u16string_view location, int titleIndex);

// Compares the AVI sources that are direct children of each Title (depth first) with those of the first title;
// when there are at least two titles and every one agrees with the first (same video format, same numbers of
// audio and bitmap-subtitle streams, same audio formats), joins them into the first title. Titles that differ
// only in their bitmap-subtitle formats are joined. Throws PemuException when a file cannot be read; the tree is
// then unchanged.
void checkMenuMedia(MenuNode& root);
