#include "muxer/job/mux_project.h"

#include "avi/avi_handles.h"
#include "muxer/source_checks.h"
#include "muxer/source_location.h"
#include "pemu/library_entries.h"
#include "platform/dynlib.h"
#include "support/text_convert.h"
#include "support/utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kMaximumStreamsPerKind = 8;

constexpr char kXvidWarning[] =
    "WARNING: Files encoded with, GMC, Qpel, MPEG Quantization, Multiple B-frames or files that exceed the VBV "
    "limitations will not playback properly on Pemu Certified hardware devices.  Make sure you select the proper "
    "Pemu profile within the XviD codec during encoding to ensure proper playback and interoperability on "
    "hardware.  Files with these features may not be written or playback properly.";
constexpr char kPemuWarning[] =
    "WARNING: Files encoded with, GMC, Qpel, MPEG Quantization or files that exceed the VBV limitations will not "
    "playback properly on Pemu Certified hardware devices.  Make sure you select the proper Pemu profile within "
    "the Pemu codec during encoding to ensure proper playback and interoperability on hardware.";

// The level code the metadata records: the profile the checker found, or "XX" when it found none or did not run.
std::u16string certificationLevel(int result, int32_t profile) {
  static const char16_t* const kLevels[] = {u"HH", u"PT", u"HT", u"HD"};
  if (result == 0 && profile >= 0 && profile <= 3) return kLevels[profile];
  return u"XX";
}

bool isXvidCode(const char* fourCharacters) {
  for (int i = 0; i < 4; ++i) {
    char c = fourCharacters[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != "XVID"[i]) return false;
  }
  return true;
}

// The text of a fixed-size field of the record: its bytes up to the first NUL, at most `size`.
std::string fieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Stream names are UTF-8 in the files the muxer meets, and the record cuts them at 32 bytes, which may split the
// last character; that piece is left out. Names that are not UTF-8 are taken byte by byte.
std::u16string widenStreamName(const std::string& bytes) {
  if (auto text = decodeUtf8String(bytes)) return *text;
  size_t lead = bytes.size();
  while (lead > 0 && bytes.size() - lead < 3 && (static_cast<uint8_t>(bytes[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    const auto first = static_cast<uint8_t>(bytes[lead - 1]);
    const size_t needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
    if (needed > bytes.size() - (lead - 1)) {
      if (auto text = decodeUtf8String(std::string_view(bytes).substr(0, lead - 1))) return *text;
    }
  }
  return toWide(bytes);
}

// The stream's name from the record, or the numbered name made from `numberedBase` when it has none.
std::u16string trackName(const char* name, int32_t nameLength, const char* numberedBase, int number) {
  if (nameLength > 0) {
    return widenStreamName(fieldText(name, static_cast<size_t>(std::min(nameLength, 32))));
  }
  return toWide(numberedBase + intToString(number));
}

// What the tracks of both kinds take from their entry of the record.
void describeFoundStream(CMuxTrack& track, const std::u16string& video, int index, const char (&chunkId)[5],
                         const char (&name)[32], int32_t nameLength, const char* numberedBase) {
  track.setFile(video);
  track.setStreamIndex(static_cast<uint32_t>(index));
  track.setSourceTrackID(toWide(fieldText(chunkId, sizeof chunkId)));
  track.setName(trackName(name, nameLength, numberedBase, index + 1));
}

// The title of a video is its file name, extension included.
std::u16string fileNameOf(const std::u16string& path) {
  const size_t separator = path.find_last_of(u"/\\");
  return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

// Why the video cannot be muxed: the AVI reader refuses it, it holds no frame of those its header announces, or a
// stream the batch road hands on (its video, audio and bitmap-subtitle streams) has a header value no player can
// use. Nothing when it can; `damage` then says whether it holds fewer frames than announced.
std::optional<std::string> refuseVideo(const std::u16string& video, std::string& damage) {
  const std::string name = locationForMessage(video);
  std::string refusal;
  if (!openAviReader(locationToSystem(video), 0, &refusal)) {
    return "Unable to open file : " + name + " (" + refusal + ")";
  }
  if (const std::optional<VideoFrames> frames = readVideoFrames(video); frames && frames->damaged()) {
    if (frames->readable == 0) return videoDamageMessage(video, *frames);
    damage = videoDamageMessage(video, *frames);
  }
  return findUnplayableStream(video);
}

}  // namespace

bool CMuxProject::probeVideoFile(const std::u16string& video, ProgressCallback callback, void* context) {
  setTitle(fileNameOf(video));

  const platform::DynamicLibrary library = platform::DynamicLibrary::load(PEMU_CHECKER_LIBRARY, checkerLibraryFolder_);
  if (!library.loaded()) {
    if (callback) callback(context, 0, 0, "vettle.dll not found");
    return false;
  }
  const auto getVideoInformation = reinterpret_cast<GetVideoInformationEntry>(library.symbol(PEMU_CHECKER_ENTRY));
  if (!getVideoInformation) {
    if (callback) callback(context, 0, 0, "dll function not found");
    return false;
  }

  // A video that cannot be muxed ends the run here, with the reason, before the check reports on it.
  if (std::optional<std::string> refusal = refuseVideo(video, videoDamage_)) {
    std::fprintf(stderr, "%s\n", refusal->c_str());
    return false;
  }

  const std::string path = locationToSystem(video);
  const char* const argv[] = {PEMU_CHECKER_LIBRARY, "-i", path.c_str(), "-p", "HD", nullptr};
  // Cleared first, so that a call that fails leaves zeros and no tracks behind instead of stack contents.
  VideoInformation info;
  std::memset(&info, 0, sizeof info);
  const int result = getVideoInformation(5, argv, callback, context, &info);

  const std::u16string level = certificationLevel(result, info.profile);
  setCertificationLevel(level);
  if (level == u"XX") {
    const bool xvid = isXvidCode(info.eightCC) || isXvidCode(info.eightCC + 4);
    std::fprintf(stderr, "%s\n\n", xvid ? kXvidWarning : kPemuWarning);
  }

  setVideoFile(video);
  setVideoBitrate(info.videoBitrate);
  const std::u16string trackID = toWide(fieldText(info.fourCC, 4));
  setVideoFourCC(trackID);
  setRuntime(info.duration, trackID);
  setVideoResolution(static_cast<int16_t>(info.width), static_cast<int16_t>(info.height), trackID);
  setFrameRate(static_cast<int32_t>(info.rate), static_cast<int32_t>(info.scale), trackID);
  if (result != 0) return true;  // the record holds nothing the checker found

  // The streams found in the video come before every audio and subtitle input of the command line.
  const int audioCount = std::clamp(info.audioTrackCount, 0, kMaximumStreamsPerKind);
  for (int i = 0; i < audioCount; ++i) {
    const VideoAudioTrackInfo& entry = info.audioTracks[i];
    auto track = std::make_unique<CAudioTrack>();
    describeFoundStream(*track, video, i, entry.chunkId, entry.name, entry.nameLength, "Audio Track ");
    track->setBitrate(entry.bitrate);
    track->setChannels(entry.channels);
    track->setSampleRate(entry.sampleRate);
    addAudioTrack(std::move(track));
  }
  const int subtitleCount = std::clamp(info.subtitleTrackCount, 0, kMaximumStreamsPerKind);
  for (int j = 0; j < subtitleCount; ++j) {
    const VideoSubtitleTrackInfo& entry = info.subtitleTracks[j];
    auto track = std::make_unique<CSubtitleTrack>();
    describeFoundStream(*track, video, j, entry.chunkId, entry.name, entry.nameLength, "Subtitle Track ");
    addSubtitleTrack(std::move(track));
  }
  return true;
}
