#pragma once
// A silent MPEG audio frame: the header of a frame of the stream, then zero side information and zero main data
// (no bits allocated in layers I and II, no Huffman data in layer III), which every decoder plays as silence.

#include <cstdint>
#include <vector>

namespace avi {

// A silent frame in the format of the frame whose four header bytes are given: the same version, layer, bitrate,
// sample rate and mode, without a CRC and without the padding byte. Empty when the header is no valid MPEG audio
// header or has a free-format bitrate.
std::vector<uint8_t> silentMpegAudioFrame(const uint8_t* header);

}  // namespace avi
