#pragma once
// Key frames told from the video data itself, for the chunks that no index describes: an MPEG-4 I-VOP, a short
// video header I-picture, or a key picture of the older codec-311 generation.

#include "joindle/sources/source_stream.h"

#include <cstddef>
#include <cstdint>

namespace joindle {

enum class VideoCoding { Mpeg4, Codec311 };

// The codec generation by the compression code of the stream format: "PEM3" and "PEM4" are codec 311, any other
// code MPEG-4 (with or without the short video header).
VideoCoding videoCodingOf(const StreamDescription& description);

// How many bytes from the start of a chunk the test looks at: stream headers may stand before the first VOP.
inline constexpr size_t kKeyFrameProbeBytes = 4096;

// Whether the chunk whose first bytes are given starts a key frame. MPEG-4: the first VOP is an I-VOP, or, without
// a VOP start code, the first short-header picture is an I-picture. Codec 311: the picture type (its first two
// bits) is 0. An empty chunk (a dropped frame) is none.
bool isKeyFrameData(const uint8_t* data, size_t size, VideoCoding coding);

}  // namespace joindle
