/*
 * Takes one AVI file from opening to verdict, with a single CheckState as the shared record that
 * each stage fills for the next. readStreams must come first, because the frame rate, the
 * four-character-code class and the audio slots that the chunk passes depend on come from it. A
 * bounded beginning pass then gathers headers and audio frame data; unless the run is fast, the
 * reader is reopened and a second pass measures every chunk. The findings both passes leave in the
 * state are turned into numbered lines by the final tests, and the measured average bitrate goes
 * through the summary into the profile fit.
 */
#include "checker/certification_run.h"

#include "avi/movie_chunks.h"
#include "checker/audio_checks.h"
#include "checker/bitrate_window.h"
#include "checker/profile_fit.h"
#include "checker/saturating_cast.h"
#include "checker/start_codes.h"
#include "checker/subtitle_checks.h"
#include "checker/vbv.h"
#include "checker/video_chunk_check.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vettle {
namespace {

// The total given with each progress call. A full run reports steps 1, 2, 3 and 4; a file that
// cannot be opened goes straight from 1 to 4, so a caller still sees the last step.
constexpr int kCallbackSteps = 4;

// The reader is closed however the run ends.
struct ReaderHolder {
  // Refers to the state instead of copying the reader pointer, because walkChunks closes the
  // reader and opens another between the passes. A copied pointer would name the closed one by the
  // time the destructor runs.
  CheckState& state;
  ~ReaderHolder() {
    aviin_close(state.reader);
    state.reader = nullptr;
  }
};

void progress(const RunOptions& options, int step) {
  if (options.callback) options.callback(options.context, step, kCallbackSteps, nullptr);
}

// Gives a slot its own bytes of a name, so that no slot relies on the reader's pointer after the
// reader is closed between the passes. The length is cut to kNameBytes before the copy, which
// keeps the write inside name.bytes; a longer name loses its tail without a message.
StreamName copyName(const uint8_t* bytes, uint32_t length) {
  StreamName name;
  name.length = static_cast<int32_t>(std::min<uint32_t>(length, kNameBytes));
  if (bytes) std::memcpy(name.bytes, bytes, static_cast<size_t>(name.length));
  return name;
}

bool isStreamNumber(const CheckState& state, int32_t stream) { return stream >= 0 && stream < state.streamCount; }

// The audio slot of a chunk's stream, or null when the number names no audio stream.
AudioSlot* audioSlotOf(CheckState& state, int32_t stream, int32_t* slotIndex) {
  if (!isStreamNumber(state, stream)) return nullptr;
  // The table holds -1 for streams that are not audio and for audio streams whose format could not
  // be read. Chunks of both kinds of stream therefore get a null slot, and the callers skip them.
  const int32_t slot = state.audioSlotOfStream[static_cast<size_t>(stream)];
  if (slot < 0 || static_cast<size_t>(slot) >= state.audio.size()) return nullptr;
  *slotIndex = slot;
  return &state.audio[static_cast<size_t>(slot)];
}

// Reads the streams of the open file into the state. False when a record could not be read or a buffer could
// not be had (the run is then failed, and goes on with what was read).
bool readStreams(CheckState& state) {
  const Report& r = state.report;
  AviReader* reader = state.reader;
  bool ok = true;
  int32_t streams = 0;
  int32_t strdVideo = 0;
  if (aviin_get_summary(reader, &streams, &strdVideo) != 0) {
    r.line("Error getting AVI summary.\n");
    return false;
  }
  // Later stream numbers are tested against this count before they index the per-stream tables, so
  // it must not exceed the size those tables are made for. Streams beyond kAviMaxStreams are not
  // looked at.
  state.streamCount = std::clamp(streams, 0, kAviMaxStreams);
  state.streamData = strdVideo > 0;
  AviMainHeader mainHeader{};
  if (aviin_get_main_header(reader, &mainHeader) == 0) state.totalFrames = mainHeader.totalFrames;
  state.hasIdx1 = aviin_has_idx1(reader) != 0;
  state.audioSlotOfStream.fill(-1);
  state.streamKindIndex.fill(-1);
  // A stream's place among the streams of its kind: the reader's records of a kind are in stream order.
  std::array<int32_t, 9> kindCounts{};

  for (int32_t n = 0; n < state.streamCount; ++n) {
    int32_t kind = 0;
    if (aviin_get_track_type(reader, n, &kind) != 0) {
      r.line("Error getting chunk type, track %d\n", n);
      ok = false;
      continue;
    }
    state.streamKind[static_cast<size_t>(n)] = kind;
    // Kinds outside 1 to 8 have no counter and keep the index -1. For streams of the kinds video,
    // audio, audio the indexes become 0, 0 and 1.
    if (kind > 0 && kind < static_cast<int32_t>(kindCounts.size())) {
      state.streamKindIndex[static_cast<size_t>(n)] = kindCounts[static_cast<size_t>(kind)]++;
    }
    AviStreamHeader header{};
    if (n == 0 && aviin_get_stream_header(reader, n, &header) == 0) state.firstStreamLength = header.length;

    if (kind == kChunkKindAudio) {
      AudioSlot slot;
      if (aviin_get_audio_format(reader, n, &slot.format) != 0) {
        r.line("Error getting audio format for audio track\n");
        ok = false;
        continue;
      }
      slot.stream = n;
      slot.name = copyName(slot.format.name, slot.format.nameLength);
      slot.format.name = nullptr;
      // The slot's index is the vector's size before the push, so this line has to stay ahead of
      // push_back. It is also reached after the format was read, which leaves a stream with a
      // failed format at -1.
      state.audioSlotOfStream[static_cast<size_t>(n)] = static_cast<int32_t>(state.audio.size());
      state.audio.push_back(std::move(slot));
      ++state.audioStreams;
    } else if (kind == kChunkKindVideo) {
      AviVideoFormat format{};
      uint32_t length = 0;
      if (aviin_get_video_format(reader, n, &format, &length) != 0) {
        r.line("Error getting video format for video track\n");
        ok = false;
        continue;
      }
      // The first video stream is the one checked; a second one fails the final tests.
      if (state.videoStreams == 0) {
        // The format is kept for the whole run, longer than the reader it came from, so the
        // pointers it carries are dropped before it is stored.
        format.name = nullptr;
        format.streamData = nullptr;
        state.video = format;
        state.videoStream = n;
        state.videoLength = length;
      }
      ++state.videoStreams;
    } else if (kind == kChunkKindTextSubtitle) {
      AviTextStreamRecord record{};
      if (aviin_get_subtitle_info(reader, n, &record) != 0) ok = false;
      ++state.textSubtitleStreams;
    } else if (kind == kChunkKindBitmapSubtitle) {
      AviVideoFormat format{};
      uint32_t length = 0;
      if (aviin_get_bitmap_subtitle_format(reader, n, &format, &length) != 0) {
        ok = false;
        continue;
      }
      const auto index = static_cast<size_t>(std::max(0, state.streamKindIndex[static_cast<size_t>(n)]));
      // The index was counted before the format was read, so an unreadable stream still uses up
      // its place. If the first bitmap subtitle stream fails and the second is read, the second
      // goes to index 1 and entry 0 stays at its defaults, which keeps the entries in step with
      // streamKindIndex.
      if (state.subtitles.size() <= index) state.subtitles.resize(index + 1);
      state.subtitles[index].stream = n;
      state.subtitles[index].name = copyName(format.name, format.nameLength);
      ++state.bitmapSubtitleStreams;
    } else if (kind == kChunkKindChapter) {
      AviTextStreamRecord record{};
      if (aviin_get_chapter_info(reader, n, &record) != 0) ok = false;
      ++state.chapterStreams;
    }
  }

  for (size_t i = 0; i < state.audio.size(); ++i) {
    try {
      // The full size is set aside here because checkMpegAudioChunk copies into the buffer without
      // growing it; it refuses a chunk that does not fit behind the carried bytes.
      state.audio[i].buffer.assign(kAudioBufferSize, 0);
    } catch (const std::bad_alloc&) {
      r.line("Error allocating buffer for MP3 chunks for stream %d.\n", static_cast<int>(i));
      return false;
    }
  }

  // The video stream's own header paces the frames; without a video stream the first stream's length stands
  // in for the frame count the file announces.
  if (state.videoStream >= 0) state.firstStreamLength = state.videoLength;
  // Both values are divisors, one here and one through the reciprocal, so a zero in either leaves
  // the timing fields as they were. A scale of 1001 with a rate of 30000 gives about 0.03337
  // seconds per frame and 29.97 frames per second.
  if (state.video.rate != 0 && state.video.scale != 0) {
    state.secondsPerFrame = static_cast<float>(state.video.scale) / static_cast<float>(state.video.rate);
    state.framesPerSecond = 1.0f / state.secondsPerFrame;
  }
  return ok;
}

bool hasFrameRate(const CheckState& state) { return state.video.rate != 0 && state.video.scale != 0; }

// The VBV model follows the video when it carries no stream data and the all-chunks pass runs.
bool vbvApplies(const CheckState& state) { return !state.streamData && state.videoStreams > 0 && !state.fast; }

// Prepares the counters, findings and models once, before the beginning pass. It needs the rate,
// scale and frames per second from readStreams. It must not be called again between the passes,
// since the header fields and findings of the beginning pass are still to be read by the final
// tests.
void resetPassState(CheckState& state) {
  state.videoFrames = 0;
  state.videoBytes = 0;
  state.videoTime = 0;
  state.chunkCounter = 0;
  std::memset(state.lastVideoChunkId, 0, sizeof state.lastVideoChunkId);
  state.headers = HeaderFields{};
  // This and the next line set the values that the final tests accept, so a video whose headers
  // are never decoded is not reported for OBMC or MPEG quantization.
  state.headers.obmcDisable = 1;
  state.headers.quantType = 0;
  state.findings = VideoFindings{};
  state.keyFrames = 0;
  state.vols = 0;
  state.keyFrameWithoutVol = false;
  state.indexSizeMismatch = false;
  state.oddChunks = 0;
  bitrateWindowInit(state.window, state.framesPerSecond);
  frameClockInit(state.clock, state.video.scale, state.video.rate);
  state.vbv = VbvModel{};
  if (vbvApplies(state) && hasFrameRate(state)) vbvInit(state.vbv, state.requestedProfile.c_str(), state.report);
}

bool allocateChunkBuffer(const CheckState& state, std::vector<uint8_t>& buffer) {
  try {
    // The size must match the capacity that readChunk announces to the reader on each call.
    // Running out of memory becomes a reported failure of the pass instead of an exception that
    // leaves the run.
    buffer.resize(kChunkBufferSize);
    return true;
  } catch (const std::bad_alloc&) {
    state.report.line("Couldn't allocate %d bytes for chunk_data\n", static_cast<int>(kChunkBufferSize));
    return false;
  }
}

// One chunk of the pass, or the end. 0 read, kAviEndOfData, or 1 after a read error (reported).
int readChunk(CheckState& state, std::vector<uint8_t>& buffer, int32_t* kind, int32_t* stream, uint32_t* size,
              char* id) {
  *kind = kChunkKindUnknown;
  *stream = -1;
  *size = kChunkBufferSize;
  // `size` goes in as the room in the buffer and comes back as the chunk's length, so it has to be
  // set again before each read. The stream is preset to -1 so that an error message has a defined
  // number to print.
  const int result = aviin_read_next_chunk(state.reader, kind, stream, buffer.data(), size, id);
  if (result == kAviEndOfData) return result;
  if (result != 0) {
    state.report.errorLine("E (c=%d, t=%d): Error reading next chunk, avi_error = %d.\n", state.chunkCounter, *stream,
                           result);
    return 1;
  }
  // Raised after a successful read, so reported chunk numbers start at 1 and the matching index
  // entry is chunkCounter - 1. A read error carries the number of the last chunk that was read. An
  // empty chunk is reported but still handed on for checking.
  ++state.chunkCounter;
  if (*size == 0) state.report.errorLine("E (c=%d, t=%d): Chunk contains no data.\n", state.chunkCounter, *stream);
  return 0;
}

bool isVideoKind(int32_t kind) { return kind == kChunkKindUncompressed || kind == kChunkKindVideo; }

bool processBeginningChunks(CheckState& state) {
  state.report.line("Processing beginning chunks.\n");
  std::vector<uint8_t> buffer;
  if (!allocateChunkBuffer(state, buffer)) return false;
  if (state.streamData) {
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    if (aviin_get_drm_info(state.reader, state.videoStream, &data, &dataSize) != 0) {
      state.report.line("Couldn't get DRM info for video track %d.\n", 0);
      return false;
    }
  }
  // Ends when either the first audio slot's frames or the video frames reach the limit; other
  // audio slots do not count. One audio chunk can add many frames, so the limit may be overshot.
  // Without audio slots, or with a first slot whose format tag gets no frame walk, the audio side
  // cannot end the loop. Reaching the end of the file earlier is a normal finish.
  while ((state.audio.empty() || state.audio[0].frames < kBeginningFrameLimit) &&
         state.videoFrames < kBeginningFrameLimit) {
    int32_t kind = 0, stream = 0;
    uint32_t size = 0;
    char id[5] = {};
    const int result = readChunk(state, buffer, &kind, &stream, &size, id);
    if (result == kAviEndOfData) break;
    if (result != 0) return false;
    if (kind == kChunkKindAudio) {
      int32_t slotIndex = 0;
      if (AudioSlot* slot = audioSlotOf(state, stream, &slotIndex)) {
        const uint16_t tag = slot->format.formatTag;
        // The format tag selects the frame walk: 0x50 and 0x55 are MPEG audio, 0x2000 is AC-3. For
        // other tags the chunk is counted and its bytes are not examined.
        if (tag == 0x50 || tag == 0x55) {
          checkMpegAudioChunk(state, *slot, buffer.data(), size);
        } else if (tag == 0x2000) {
          checkAc3Chunk(state, *slot, stream, buffer.data(), size);
        }
        ++slot->chunks;
      }
    } else if (isVideoKind(kind)) {
      checkVideoChunk(state, stream, buffer.data(), size);
      if (!state.streamData) ++state.videoFrames;
      std::memcpy(state.lastVideoChunkId, id, sizeof state.lastVideoChunkId);
    }
  }
  return true;
}

void checkAudioChunkOfAllPass(CheckState& state, int32_t kind, int32_t stream, const char* id, uint32_t size) {
  int32_t slotIndex = 0;
  AudioSlot* slot = audioSlotOf(state, stream, &slotIndex);
  if (!slot) return;
  int32_t indexStream = 0, indexKind = 0;
  uint32_t indexSize = 0, keyFlag = 0;
  // A chunk without an idx1 entry of its ordinal (an OpenDML part, a file without idx1) is not compared.
  if (aviin_get_index_entry(state.reader, state.chunkCounter - 1, &indexStream, &indexKind, &indexSize, &keyFlag) ==
      0) {
    // The chunk id reaches the slot, and later the summary, when the index entry agrees on the
    // kind. A track without such an entry keeps its default id. The interleave check below runs
    // whatever the index says.
    if (indexKind == kind) {
      if (!keyFlag) {
        state.report.errorLine("E (c=%d, t=%d): KeyFrame %d, Size %d\n", state.chunkCounter, indexStream,
                               static_cast<int>(keyFlag), static_cast<int>(indexSize));
      }
      std::memcpy(slot->chunkId, id, sizeof slot->chunkId);
    } else {
      state.report.errorLine("E (c=%d, t=%d): INDEX chunk type is different than chunk type\n", state.chunkCounter,
                             indexStream);
    }
  }
  checkAudioInterleave(state, *slot, slotIndex, stream, size);
}

void checkVideoChunkOfAllPass(CheckState& state, int32_t kind, int32_t stream, const char* id, const uint8_t* chunk,
                              uint32_t size) {
  std::memcpy(state.lastVideoChunkId, id, sizeof state.lastVideoChunkId);
  // The VBV model is fed under the same condition by which walkChunks later decides to judge it:
  // class 0, or --vbv given. Changing one test without the other would judge a model that saw no
  // chunks, or feed one that is never judged.
  if (state.vbv.active && (state.fourccClass.value == 0 || state.vbvForced)) {
    vbvAddVideoChunk(state.vbv, chunk, size, state.clock);
  }

  int32_t indexStream = 0, indexKind = 0;
  uint32_t indexSize = 0, keyFlag = 0;
  const bool indexed =
      aviin_get_index_entry(state.reader, state.chunkCounter - 1, &indexStream, &indexKind, &indexSize, &keyFlag) == 0;
  if (indexed) {
    if (keyFlag) ++state.keyFrames;
    // Each mismatch gets its own error line, while the flag makes the final tests print a single
    // numbered line however many chunks differ.
    if (indexSize != size) {
      state.indexSizeMismatch = true;
      state.report.errorLine("E (c=%d, t=%d): IDX1/INDEX Frame Size mismatch %d %d\n", state.chunkCounter, indexStream,
                             static_cast<int>(indexSize), static_cast<int>(size));
    }
  }
  // Class 2 is left out of the VOL search. For the others a key frame is one that the index marks
  // as such, so a chunk without an index entry cannot raise the missing-VOL finding, though a VOL
  // found in it is still counted.
  if (state.fourccClass.value != 2) {
    const bool vol = findStartCode(chunk, size, kVolStartCode) >= 0;
    if (vol) ++state.vols;
    if (indexed && keyFlag && !vol) {
      state.keyFrameWithoutVol = true;
      state.report.errorLine("E (c=%d, t=%d): Video Key Frames %d VOLS %d Size %d\n", state.chunkCounter, indexStream,
                             state.keyFrames, state.vols, static_cast<int>(indexSize));
    }
  }

  // The bitrate window's step.
  state.videoTime += state.secondsPerFrame;
  // Time and count move on before the window is updated, so a peak is noted with the chunk that
  // caused it included: the first chunk is frame 1 at one frame duration. The test for 1 below
  // also relies on this order to recognise the first video chunk.
  ++state.videoFrames;
  state.videoBytes += size;
  bitrateWindowAdd(state.window, size, state.videoFrames, state.videoTime);
  if (state.videoFrames == 1) checkAudioBeforeVideo(state, stream);
  // timeSinceVideo is the audio duration gathered since the latest video chunk, so each video
  // chunk starts it again for all slots.
  for (AudioSlot& slot : state.audio) slot.timeSinceVideo = 0;

  // oddChunks is a bit set: 1 for an uncompressed chunk, 2 for a chunk of unknown kind. The final
  // tests print one line for each bit.
  if (kind == kChunkKindUncompressed) state.oddChunks |= 1;
}

bool processAllChunks(CheckState& state) {
  std::vector<uint8_t> buffer;
  if (!allocateChunkBuffer(state, buffer)) return false;
  for (;;) {
    int32_t kind = 0, stream = 0;
    uint32_t size = 0;
    char id[5] = {};
    const int result = readChunk(state, buffer, &kind, &stream, &size, id);
    if (result == kAviEndOfData) return true;
    if (result != 0) return false;
    switch (kind) {
      case kChunkKindAudio:
        checkAudioChunkOfAllPass(state, kind, stream, id, size);
        break;
      // These kinds are known and get no check of their own. They are listed so that they do not
      // reach the default case, which would fail the file for an unknown chunk type.
      case kChunkKindDd:
      case kChunkKindTextSubtitle:
      case kChunkKindStandardIndex:
        break;
      case kChunkKindBitmapSubtitle:
        checkSubtitleChunk(state, stream, id, buffer.data(), size);
        break;
      case kChunkKindChapter:
        // videoFrames is 0 until this pass meets its first video chunk, so a chapter chunk found
        // with a higher count lies behind the start of the video.
        if (state.videoFrames > 0) state.chapterAfterVideo = true;
        break;
      case kChunkKindUncompressed:
      case kChunkKindVideo:
        checkVideoChunkOfAllPass(state, kind, stream, id, buffer.data(), size);
        break;
      default:
        state.oddChunks |= 2;
        break;
    }
  }
}

// The two passes and the VBV verdict. False when a pass failed.
bool walkChunks(CheckState& state, const std::string& path) {
  resetPassState(state);
  if (!processBeginningChunks(state)) return false;
  if (!state.fast) {
    state.report.line("Processing all chunks.\n");
    // The beginning pass has already used up chunks, and opening the file again puts the reader
    // back at the first one.
    aviin_close(state.reader);
    state.reader = aviin_open(path, 0);
    if (!state.reader) {
      state.report.line("Error opening AVI file >%s< for reading.\n", path.c_str());
      return false;
    }
    state.videoFrames = 0;
    // The index ordinal comes from this counter. Had the beginning pass read 40 chunks and the
    // counter stayed at 40, the first chunk of this pass would be compared with entry 40 instead
    // of entry 0.
    state.chunkCounter = 0;
    // Only the chunk count and the times start over. The bitrates, the variable-bitrate flag and
    // the parsed headers of the beginning pass stay, because checkAudioInterleave works out chunk
    // durations from them.
    for (AudioSlot& slot : state.audio) {
      slot.chunks = 0;
      slot.time = 0;
      slot.timeSinceVideo = 0;
    }
    if (!processAllChunks(state)) return false;
  }
  if (vbvApplies(state) && hasFrameRate(state)) {
    // For these classes no chunk was fed to the model, so there is nothing to judge and the skip
    // is stated in the report.
    if (state.fourccClass.value != 0 && !state.vbvForced) {
      state.report.line(" Track is not PM50 VBV Test Skipped \n");
    } else {
      runVbvTest(state.vbv, state.report);
    }
  }
  return true;
}

void fillSummary(const CheckState& state, CheckSummary& summary) {
  // Bits per second in units of 1024: 2,048,000 bytes over 16 seconds give 8 / 16 * 2,048,000 /
  // 1024 = 1000. When no video time was measured the result is 0, which avoids dividing by zero.
  summary.averageBitrate =
      state.videoTime > 0
          ? saturatingCast<uint32_t>(8.0 / state.videoTime * static_cast<double>(state.videoBytes) / 1024)
          : 0;
  summary.width = state.video.width;
  summary.height = state.video.height;
  summary.rate = state.video.rate;
  summary.scale = state.video.scale;
  std::memcpy(summary.eightCC, state.video.eightCC, sizeof summary.eightCC);
  summary.eightCC[8] = '\0';
  std::memcpy(summary.lastVideoChunkId, state.lastVideoChunkId, sizeof summary.lastVideoChunkId);
  // The peak stays in plain bits for its one-second window, unlike the average above, which is
  // divided by 1024.
  summary.peakBitrate = state.window.peak;
  // This is the length announced by the stream header, not the number of frames counted;
  // reportFinalTests compares the two.
  summary.durationFrames = state.firstStreamLength;
  summary.audio.clear();
  for (const AudioSlot& slot : state.audio) {
    AudioTrackSummary track;
    track.formatTag = slot.format.formatTag;
    track.channels = slot.format.channels;
    track.samplesPerSecond = slot.format.samplesPerSecond;
    track.averageBytesPerSecond = slot.format.averageBytesPerSecond;
    std::memcpy(track.chunkId, slot.chunkId, sizeof track.chunkId);
    track.name = slot.name;
    summary.audio.push_back(track);
  }
  summary.subtitles.clear();
  for (const SubtitleSlot& slot : state.subtitles) {
    SubtitleTrackSummary track;
    std::memcpy(track.chunkId, slot.chunkId, sizeof track.chunkId);
    track.name = slot.name;
    summary.subtitles.push_back(track);
  }
  summary.chapterStreams = state.chapterStreams;
}

}  // namespace

// `n` is both the number printed on the next line and the running count of failures. Two findings
// are printed as 0 and 1, and 2 is returned. Each new test must use n++ exactly once, or the
// caller's verdict and the numbering go wrong.
int reportFinalTests(const CheckState& state) {
  const Report& r = state.report;
  int n = 0;
  if (state.vbv.failed) r.line(" %d VBV TEST FAILED\n", n++);
  if (state.keyFrameWithoutVol) r.line(" %d VOL Error: Video Key Frames does not have VOL info\n", n++);
  if (state.indexSizeMismatch) r.line(" %d Chunk size mismatch between movie list and idx1\n", n++);

  const int32_t cls = state.fourccClass.value;
  // The precision of 8 stops the print after eight characters, so the code needs no terminating
  // zero.
  if (!state.fourccClass.handlerAccepted || cls == 6) r.line(" %d Incorrect 8cc: [%.8s]\n", n++, state.video.eightCC);
  // The header and packing findings count for these four classes; for the others they are not
  // looked at.
  if (cls == 0 || cls == 1 || cls == 3 || cls == 4) {
    const HeaderFields& h = state.headers;
    const VideoFindings& f = state.findings;
    if (h.obmcDisable == 0) r.line(" %d OBMC not Supported\n", n++);
    if (h.quantType != 0) r.line(" %d MPEG Quantization not Supported\n", n++);
    if (h.spriteEnable != 0) r.line(" %d SPRITE  not Supported\n", n++);
    if (h.inter4vBlocks != 0) r.line(" %d INTER4V Blocks not Supported\n", n++);
    if (h.quarterSample != 0) r.line(" %d QPEL not Supported\n", n++);
    if (h.dataPartitioned != 0) r.line(" %d DATA PARTITIONING not Supported\n", n++);
    if (h.reversibleVlc != 0) r.line(" %d RVLC not Supported\n", n++);
    if (f.multipleB) r.line(" %d Multiple B_VOPS Detected\n", n++);
    // packingError holds a single value, so at most one of these three lines is printed.
    if (f.packingError == 1) r.line(" %d MPEG-4 B VOP: chunk packing incorrect.\n", n++);
    if (f.packingError == 2) r.line(" %d MPEG-4 B VOP: chunk packing incorrect [PB] ?? [NC].\n", n++);
    if (f.packingError == 3) r.line(" %d MPEG-4 B VOP: chunk packing incorrect [PB] [PB].\n", n++);
    if (f.unknownChunk) r.line(" %d Unknown video chunk type found\n", n++);
  }

  // videoFrames is the count of the last pass that ran, because walkChunks sets it to 0 before the
  // all-chunks pass. Any difference from the announced length fails the file.
  if (static_cast<uint32_t>(state.videoFrames) != state.firstStreamLength) {
    r.line(" %d Incorrect dwLength for Video (is %d, should be %d)\n", n++, static_cast<int>(state.firstStreamLength),
           state.videoFrames);
  }
  if (static_cast<uint32_t>(state.videoFrames) != state.totalFrames) {
    r.line(" %d Incorrect dwTotalFrames for Video (is %d, should be %d)\n", n++, static_cast<int>(state.totalFrames),
           state.videoFrames);
  }
  if (!state.hasIdx1) r.line(" %d CHUNK 'idx1' (AVI 1.0) not present.\n", n++);
  if (state.videoStreams == 0) {
    r.line(" %d No AUDIO/VIDEO tracks in bitstream\n", n++);
  } else if (state.videoStreams >= 2) {
    r.line(" %d More than 1 VIDEO TRACKS\n", n++);
  }
  // Without a frame rate nothing about the video's timing could be measured.
  if (state.videoStreams > 0 && !hasFrameRate(state)) {
    r.line(" %d Incorrect frame rate for Video (rate %u, scale %u)\n", n++, state.video.rate, state.video.scale);
  }
  if (state.oddChunks & 2) r.line(" %d UN KNOWN CHUNK TYPE Present\n", n++);
  if (state.oddChunks & 1) r.line(" %d UN COMPRESSED CHUNK TYPE Present\n", n++);
  return n;
}

int runCertificationCheck(const RunOptions& options, CheckSummary& summary) {
  summary = CheckSummary{};
  CheckState state;
  state.report.out = options.out;
  state.report.errors = options.errors;
  state.requestedProfile = options.profile;
  state.vbvForced = options.vbv;
  state.fast = options.fast;
  // Declared after `state` so that it is destroyed before it: the destructor still needs the
  // state's reader. It also covers the early return below.
  ReaderHolder closeReader{state};

  progress(options, 1);
  state.reader = aviin_open(options.path, 0);
  if (!state.reader) {
    state.report.line("Error opening AVI file >%s< for reading.\n", options.path.c_str());
    state.report.line("\nResult: FAIL\n\n");
    progress(options, kCallbackSteps);
    return 1;
  }
  summary.opened = true;
  // A failure here is remembered, not returned, so the report still shows what the later stages
  // find in the streams that were read.
  bool failed = !readStreams(state);

  state.fourccClass = classifyFourCC(state.video.eightCC);
  if (options.makeDecoder) state.decoder = options.makeDecoder();
  if (state.decoder) {
    // The decoder is created after classification because the class picks the codec version. An
    // error from create is printed, but does not by itself fail the run.
    const int result = state.decoder->create(state.fourccClass.value == 2 ? kCodecVersion311 : kCodecVersionMpeg4);
    if (result != 0) state.report.line("Nubra >DEC_OPT_INIT< returned %d\n", result);
  }

  progress(options, 2);
  if (!walkChunks(state, options.path)) {
    state.report.line("Error in AVI structure!\n");
    failed = true;
  }
  state.decoder.reset();
  // Must follow walkChunks, whose totals it uses, and come before fitAndReport, which takes the
  // average bitrate from the summary.
  fillSummary(state, summary);

  progress(options, 3);
  const int failedTests = reportFinalTests(state);
  if (failedTests > 0) failed = true;
  state.report.line(failed ? "\nResult: FAIL\n\n" : "\nResult: PASS\n\n");

  // The fit is made and reported for failed files too, with the number of failed tests passed
  // along. The summary then shows -1 as its profile, so a failed file is never listed with a
  // fitting one.
  const int32_t profile = fitAndReport(state, summary.averageBitrate, failedTests);
  summary.profile = failed ? -1 : profile;
  progress(options, kCallbackSteps);
  return failed ? 1 : 0;
}

}  // namespace vettle
