#pragma once
// The header frame that variable-bitrate MPEG audio files begin with: a layer III frame without sound whose main
// data hold a "Xing" or "Info" tag (behind the side information) or a "VBRI" tag (32 bytes behind the header),
// with the stream's frame and byte counts. It is no sound and is not muxed as such.

#include <cstddef>
#include <cstdint>

namespace avi {

// Whether the whole frame of `size` bytes (header included) is such a header frame.
bool isVbrHeaderFrame(const uint8_t* frame, size_t size);

}  // namespace avi
