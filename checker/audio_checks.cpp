#include "checker/audio_checks.h"

#include <algorithm>
#include <cstring>

namespace vettle {
namespace {

constexpr uint32_t kAc3HeaderBytes = 7;  // readable bytes needed before an AC-3 header is parsed

// One more frame: its bitrate joins the sum and the variable-bitrate test.
void countFrame(AudioSlot& slot, int32_t bitrate) {
  slot.bitrateSum += bitrate;
  if (slot.frames > 0 && bitrate != slot.previousBitrate) slot.variableBitrate = true;
  slot.previousBitrate = bitrate;
  ++slot.frames;
}

bool validMpegHeaderAt(const uint8_t* bytes, AudioSlot& slot, bool keepStreamFields) {
  return parseMpegAudioHeader(bytes, slot.mpeg, keepStreamFields) == kMpegAudioHeaderValid;
}

// A valid AC-3 header at `position`; reserved sample-rate and frame-size codes are no header, and so is a position
// with fewer than the header's bytes left in the chunk.
bool validAc3HeaderAt(const uint8_t* chunk, uint32_t size, uint32_t position, AudioSlot& slot) {
  if (position >= size || size - position < kAc3HeaderBytes) return false;
  Ac3Header header = slot.ac3;
  if (parseAc3Header(chunk + position, header) == kAc3NoSync) return false;
  if (header.fscod == 3 || header.frmsizecod >= 38) return false;
  slot.ac3 = header;
  return true;
}

// From `position` on, one byte at a time while more than 4 bytes remain: the position of a valid AC-3 header,
// or the position where the search ran out. A position at or past the chunk's end has nothing left to search.
uint32_t searchAc3(const uint8_t* chunk, uint32_t size, uint32_t position, AudioSlot& slot, bool* found) {
  *found = false;
  while (position < size && size - position > 4) {
    if (validAc3HeaderAt(chunk, size, position, slot)) {
      *found = true;
      break;
    }
    ++position;
  }
  return position;
}

uint32_t ac3FrameBytes(const AudioSlot& slot) {
  return std::max<uint32_t>(1, static_cast<uint32_t>(slot.ac3.frameLength));
}

}  // namespace

void checkMpegAudioChunk(CheckState& state, AudioSlot& slot, const uint8_t* chunk, uint32_t size) {
  if (size > kAudioBufferSize - slot.carried) {
    state.report.line("Audio chunk too large to process.\n");
    return;
  }
  uint8_t* buffer = slot.buffer.data();
  if (size > 0) std::memcpy(buffer + slot.carried, chunk, size);
  const uint32_t total = slot.carried + size;
  const bool keepStreamFields = state.videoFrames >= kBeginningFrameLimit;

  uint32_t lastStart = 0;
  if (total >= 5) {
    uint32_t position = 0;
    do {
      while (total - position > 4 && !validMpegHeaderAt(buffer + position, slot, keepStreamFields)) ++position;
      lastStart = position;
      countFrame(slot, slot.mpeg.bitrate);
      // A frame is at least one byte long, so the walk always moves on.
      position += std::max<uint32_t>(1, mpegAudioFrameBytes(slot.mpeg));
    } while (position < total && total - position > 4);
  }
  slot.lastBitrate = slot.mpeg.bitrate;
  slot.carried = total - lastStart;
  std::memmove(buffer, buffer + lastStart, slot.carried);
}

void checkAc3Chunk(CheckState& state, AudioSlot& slot, int32_t stream, const uint8_t* chunk, uint32_t size) {
  const int64_t offset = slot.spillOffset;
  if (offset - 4 >= static_cast<int64_t>(size)) {
    state.report.errorLine("E (c=%d, t=%d): Chunk has less than 1 audio frame (offset = %d, total = %d bytes)\n",
                           state.chunkCounter, stream, slot.spillOffset, static_cast<int>(size));
    slot.spillOffset -= static_cast<int32_t>(size);
    return;
  }

  // A spill that ends in this chunk's last 4 bytes, at its end or up to 3 bytes past it leaves no more than 4 bytes
  // to search: no header is found there.
  bool found = false;
  uint32_t position = offset > 0 ? static_cast<uint32_t>(offset) : 0;
  position = searchAc3(chunk, size, position, slot, &found);
  if (!found) {
    slot.spillOffset = 0;
    state.report.errorLine("E (c=%d, t=%d): Couldn't find MP3 sync marker in chunk\n", state.chunkCounter, stream);
    return;
  }
  countFrame(slot, slot.ac3.bitrate);
  slot.spillOffset = 0;
  uint64_t next = uint64_t{position} + ac3FrameBytes(slot);
  while (next + 4 < size) {
    position = searchAc3(chunk, size, static_cast<uint32_t>(next), slot, &found);
    countFrame(slot, slot.ac3.bitrate);
    next = uint64_t{position} + ac3FrameBytes(slot);
  }
  if (next > size) slot.spillOffset = static_cast<int32_t>(next - size);
  slot.lastBitrate = slot.ac3.bitrate;
}

void checkAudioInterleave(CheckState& state, AudioSlot& slot, int32_t slotIndex, int32_t stream, uint32_t size) {
  slot.bytes += size;
  ++slot.chunks;

  double duration = 0;
  const uint16_t tag = slot.format.formatTag;
  if (tag == 0x50 || tag == 0x55) {
    if (slot.variableBitrate) {
      duration = slot.mpeg.sampleRate > 0 ? 1152.0 / slot.mpeg.sampleRate : 0;
    } else {
      duration = slot.lastBitrate > 0 ? size * 8.0 / (slot.lastBitrate * 1000.0) : 0;
    }
  } else if (tag == 0x2000) {
    duration = slot.lastBitrate > 0 ? size * 8.0 / (slot.lastBitrate * 1000.0) : 0;
  } else if (slot.format.averageBytesPerSecond > 0) {
    duration = static_cast<double>(size) / slot.format.averageBytesPerSecond;
  }

  slot.timeSinceVideo += static_cast<float>(duration);
  slot.time += duration;
  slot.seen = true;

  // The lead is compared in double precision against the largest lead, which is kept in single precision.
  const double lead = slot.time - state.videoTime;
  if (lead >= kAudioLeadLimit && !slot.late && state.framesPerSecond > 0) {
    const float remaining =
        static_cast<float>(static_cast<int64_t>(state.totalFrames) - state.videoFrames) / state.framesPerSecond;
    if (remaining > kAudioLeadLimit) slot.late = true;
  }
  if (lead >= slot.largestLead) {
    slot.largestLead = static_cast<float>(lead);
    if (slot.late) {
      state.report.errorLine(
          "E (c=%d,vc=%d tf=%d t=%d): Audio for track %d leading video by %f seconds (limit %2.2f)\n",
          state.chunkCounter, state.videoFrames, static_cast<int>(state.totalFrames), stream, slotIndex, lead,
          static_cast<double>(kAudioLeadLimit));
    }
  }
}

void checkAudioBeforeVideo(CheckState& state, int32_t videoStream) {
  for (size_t i = 0; i < state.audio.size(); ++i) {
    if (state.audio[i].seen) continue;
    state.report.errorLine("E (c=%d, t=%d): First video chunk encountered before first audio chunk for stream %d.\n",
                           state.chunkCounter, videoStream, static_cast<int>(i));
  }
}

}  // namespace vettle
