#pragma once
// Finding where a video stream can start: the first key frame at or after a given frame, read from the file's
// index.

#include "avi/avi_reader.h"

#include <cstdint>
#include <string>

// The number of the first video chunk at or after `frame` whose index entry is a key frame, counting the
// stream's chunks from 0. The walk looks at no more than `frameCount` video chunks (the stream's length); when
// none of those is a key frame at or after `frame`, the result is `frame` itself.
//
// The chunks are taken from the idx1 index, counting the video chunks ("dc") of the file in index order. A file
// without idx1 is read through the OpenDML indexes of the stream `stream` instead, across all its RIFF parts.
//
// Throws PemuException "Unable to find video chunks in file : <path>" when the index ends (or is missing)
// before the walk has its answer.
int32_t findStartKeyFrame(AviReader* reader, const std::string& path, int32_t stream, int32_t frame,
                          uint32_t frameCount);
