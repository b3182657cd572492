#include "subtool/subtitle_file_writing.h"

#include "subtool/bmp4.h"
#include "subtool/tilvex_failure.h"
#include "subtool/tilvex_paths.h"
#include "subtool/timecode_file.h"

#include "avi/avi_writer.h"
#include "muxer/subtitles/quib_packet.h"
#include "platform/file.h"
#include "platform/interrupt_cleanup.h"
#include "platform/replacement_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The stream's handler and compression codes, and its name.
constexpr char kSubtitleEightCC[] = "pemuPMSB";
constexpr char kSubtitleStreamName[] = {'s', 'u', 'b'};
constexpr uint8_t kHighestSubtitleColour = 3;

// The file under construction beside its target: removed unless it was finished and renamed.
class PendingSubtitleFile {
 public:
  explicit PendingSubtitleFile(const std::string& target) : file_(target) {
    if (file_.valid()) writer_ = AviWriterCreate(file_.temporaryPath(), 0, 0);
  }
  ~PendingSubtitleFile() {
    if (writer_) AviWriterClose(writer_);
  }
  PendingSubtitleFile(const PendingSubtitleFile&) = delete;
  PendingSubtitleFile& operator=(const PendingSubtitleFile&) = delete;

  // False when not even the new file beside the target could be made.
  bool created() const { return file_.valid(); }
  AviWriter* writer() const { return writer_; }

  // Finishes the file and gives it its name; false when either step fails.
  bool commit() {
    const int closed = AviWriterClose(std::exchange(writer_, nullptr));
    return closed == 0 && file_.commit();
  }

 private:
  platform::ReplacementFile file_;
  AviWriter* writer_ = nullptr;
};

// Writing over the timecode file or a bitmap would destroy the input that the file is made of.
void refuseOverwritingInputs(const TilvexSettings& settings, const TimecodeTable& table) {
  if (isSameFile(settings.subtitleFile, settings.timecodeFile)) {
    failTilvexRun("Subtitle file " + settings.subtitleFile + " is the timecode file.");
  }
  for (const SubtitleEntry& entry : table.entries) {
    if (isSameFile(settings.subtitleFile, entry.bitmapPath)) {
      failTilvexRun("Subtitle file " + settings.subtitleFile + " is the bitmap " + entry.bitmapPath + ".");
    }
  }
}

// The bitmap of an entry, refused when the coder could not take it or it does not fit the stream's frame.
UnpackedBitmap4 loadSubtitleBitmap(const SubtitleEntry& entry, int32_t streamHeight) {
  const auto data = LoadFileWhole(systemPath(entry.bitmapPath));
  if (!data) failTilvexRun("Unable to open " + entry.bitmapPath + ".");
  auto bitmap = UnpackBitmap4(*data);
  if (!bitmap) failTilvexRun("Unable to use " + entry.bitmapPath + ": not an uncompressed 4-bit bitmap.");
  if (bitmap->width > kQuibMaxWidth) failTilvexRun("Unable to use " + entry.bitmapPath + ": wider than 720 pixels.");
  if (highestPixelValue(*bitmap) > kHighestSubtitleColour) {
    failTilvexRun("Unable to use " + entry.bitmapPath + ": pixel values above 3.");
  }
  if (static_cast<int64_t>(entry.x1) + bitmap->width > kTvFrameWidth ||
      static_cast<int64_t>(entry.y1) + bitmap->height > streamHeight) {
    failTilvexRun("Unable to use " + entry.bitmapPath + ": it leaves the frame.");
  }
  return std::move(*bitmap);
}

std::vector<uint8_t> buildPacket(const SubtitleEntry& entry, const UnpackedBitmap4& bitmap, int32_t paletteMode) {
  uint32_t dataSize = 0;
  auto info = encodeQuibRle(bitmap.pixels, bitmap.width, bitmap.height, dataSize);
  if (!info) failTilvexRun("Unable to create subtitle packet.");

  const std::string timeText = "[" + entry.start + "-" + entry.end + "]";
  std::memcpy(info->timeText, timeText.data(), std::min(timeText.size(), kQuibTimeTextLength));
  info->left = static_cast<uint16_t>(entry.x1);
  info->top = static_cast<uint16_t>(entry.y1);
  info->right = static_cast<uint16_t>(bitmap.width + entry.x1 - 1);
  info->bottom = static_cast<uint16_t>(bitmap.height + entry.y1 - 1);
  for (size_t i = 0; i < bitmap.colours.size(); ++i) {
    info->palette[i] = QuibColour{bitmap.colours[i].red, bitmap.colours[i].green, bitmap.colours[i].blue};
  }
  if (paletteMode >= 1 && paletteMode <= 4) info->palette[paletteMode - 1] = QuibColour{};

  auto packet = buildQuibPacket(*info, dataSize);
  if (!packet) failTilvexRun("Unable to create subtitle packet.");
  return std::move(*packet);
}

}  // namespace

void writeSubtitleFile(const TilvexSettings& settings, const TimecodeTable& table) {
  refuseOverwritingInputs(settings, table);

  // The subtitle file is tilvex's result: a signal after it took its name says that it is complete.
  const std::string target = systemPath(settings.subtitleFile);
  platform::declareResult(target);
  PendingSubtitleFile file(target);
  if (!file.created()) {
    // The file layer's line, naming the file as the user gave it, not the name it is built under.
    std::printf("Failed to open file: %s\n", settings.subtitleFile.c_str());
    std::fflush(stdout);
  }
  if (!file.writer()) failTilvexRun("Unable to open " + settings.subtitleFile + ".");

  AviStreamDescription description{};
  description.width = static_cast<uint32_t>(kTvFrameWidth);
  description.height = static_cast<uint32_t>(table.streamHeight);
  std::memcpy(description.eightCC, kSubtitleEightCC, sizeof kSubtitleEightCC);
  description.nameLength = sizeof kSubtitleStreamName;
  description.name = reinterpret_cast<const uint8_t*>(kSubtitleStreamName);
  int32_t stream = -1;
  if (AviWriterAddSubtitleStream(file.writer(), &stream, &description) != 0)
    failTilvexRun("Unable to add subtitle track.");

  for (const SubtitleEntry& entry : table.entries) {
    const std::vector<uint8_t> packet =
        buildPacket(entry, loadSubtitleBitmap(entry, table.streamHeight), settings.paletteMode);
    if (AviWriterWriteChunk(file.writer(), stream, 0, packet.data(), static_cast<uint32_t>(packet.size())) != 0) {
      failTilvexRun("Unable to write " + settings.subtitleFile + ".");
    }
  }
  if (!file.commit()) failTilvexRun("Unable to write " + settings.subtitleFile + ".");
}
