#pragma once
// AC-3 frame headers: the synchronisation information and the start of the bit stream information of one frame,
// with the frame-size table. Shared by the muxing library, which splits AC-3 elementary streams into frames, and
// the certification checker, which walks the frames of AC-3 audio chunks.

#include <cstdint>

struct Ac3Header {
  int crc1 = 0;
  int fscod = 0;
  int frmsizecod = 0;
  int bsid = 0;
  int bsmod = 0;
  int acmod = 0;
  int lfeOn = 0;           // low-frequency effects channel present
  int sampleRate = 0;      // Hz for fscod (48000, 44100, 32000); -1 for the reserved code
  int bitrate = 0;         // kbit/s for frmsizecod
  int channels = 0;        // full-bandwidth channels for acmod (2, 1, 2, 3, 3, 4, 4, 5)
  int frameSizeWords = 0;  // 16-bit words in the frame
  double frameLength = 0;  // bytes: frameSizeWords * 2
};

inline constexpr int kAc3HeaderValid = 0;
inline constexpr int kAc3NoSync = 1;
inline constexpr int kAc3HeaderInvalid = 2;

// Needs 7 readable bytes at `bytes`. The first 16 bits must be the syncword 0x0B77 (else kAc3NoSync and the record
// is unchanged). A reserved sample-rate code leaves the frame size as it was; a reserved frame-size code or a bit
// stream id above 10 (a syntax these tables do not describe) makes the header invalid.
int parseAc3Header(const uint8_t* bytes, Ac3Header& header);

// Samples per channel in every AC-3 frame.
inline constexpr uint32_t kAc3SamplesPerFrame = 1536;
