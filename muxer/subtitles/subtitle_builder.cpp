/*
 * Turns text into AVI files holding one stream of run-length coded subtitle pictures, along two
 * paths. buildSubtitleAvi does a whole file by itself: the converter draws one subtitle at a time,
 * makeQuibPacket places and codes the picture, and the writer appends it as a chunk. The menu path
 * is split between calls: openSubtitleAvi hands out a writer, writeMenuTextSubtitles fills it, and
 * the caller ends with closeSubtitleAvi or, to give the file up, abandonSubtitleAvi. Between calls
 * the builder keeps only its options.
 */
#include "muxer/subtitles/subtitle_builder.h"

#include "muxer/source_location.h"
#include "muxer/subtitles/menu_text_rasteriser.h"
#include "muxer/subtitles/subtitle_packet.h"
#include "platform/file.h"
#include "platform/replacement_file.h"
#include "support/exceptions.h"
#include "support/text_convert.h"
#include "support/utf8.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

// Holds no terminator, so sizeof gives the three bytes passed on as the name length.
constexpr char kStreamName[] = {'s', 'u', 'b'};
// Both texts are exactly 27 characters, the length of a packet's time field; makeQuibPacket would
// pad a shorter one with blanks and cut a longer one.
constexpr char kFirstMenuTimeText[] = "[00:00:00:000-99:99:99:999]";
constexpr char kLaterMenuTimeText[] = "[99:99:99:999-99:99:99:999]";

// Frees a writer whose file is being given up, and the file with it.
void abandon(AviWriter* writer, const std::string& path) {
  // The writer is closed before the file it writes to is removed. A null writer leaves only the
  // file to remove.
  if (writer) AviWriterClose(writer);
  platform::removeFile(path);
}

// Owns a writer until its file is finished: whatever ends the conversion early gives the file up.
struct AbandonFile {
  std::string path;
  void operator()(AviWriter* writer) const { abandon(writer, path); }
};
using PendingFile = std::unique_ptr<AviWriter, AbandonFile>;

// The description points at kStreamName instead of holding a copy; the array has static storage,
// so the pointer stays good after the return.
AviStreamDescription subtitleStreamDescription(int32_t width, int32_t height) {
  AviStreamDescription description{};
  description.width = static_cast<uint32_t>(width);
  description.height = static_cast<uint32_t>(height);
  std::memcpy(description.eightCC, "pemuPMSB", 8);
  description.nameLength = sizeof kStreamName;
  description.name = reinterpret_cast<const uint8_t*>(kStreamName);
  return description;
}

}  // namespace

SubtitleBuilder::SubtitleBuilder(SubtitleBuildOptions options) : options_(std::move(options)) {}

void SubtitleBuilder::report(const std::string& message) const {
  if (options_.messages) {
    options_.messages(message);
  } else {
    std::cout << message << std::endl;
  }
}

SubtitleBuildResult SubtitleBuilder::buildSubtitleAvi(const std::u16string& inputPath, const std::u16string& outputPath,
                                                      int32_t renderWidth, int32_t renderHeight,
                                                      const std::vector<int32_t>* fullFrameFlags) {
  SubtitleBuildResult result;
  const std::string input = locationForMessage(inputPath);
  const std::string output = locationForMessage(outputPath);
  // Frame sizes and edges end up in 16-bit packet fields, so a larger frame is turned down before
  // anything is read or created.
  if (renderWidth <= 0 || renderHeight <= 0 || renderWidth > 0xFFFF || renderHeight > 0xFFFF) {
    result.error = "Invalid frame size for subtitles: " + intToString(renderWidth) + " x " + intToString(renderHeight);
    return result;
  }
  if (!textSubtitleFormatOf(inputPath)) {
    result.error = "Not an SRT (.srt) or MicroDVD (.sub) subtitle file: " + input;
    return result;
  }
  PSConverter converter(options_.font, [this](const std::string& message) { report(message); });
  if (converter.loadFile(inputPath) != kPSConverterOk) {
    result.error = "Unable to read subtitle file: " + input;
    return result;
  }
  if (converter.subtitles().empty()) {
    result.error = "No subtitles found in " + input;
    return result;
  }

  // Writing the result over its own input would destroy what it is made of.
  if (platform::isSameExistingFile(locationToSystem(inputPath), locationToSystem(outputPath))) {
    result.error = "Output file " + output + " is the input file " + input;
    return result;
  }
  // The result is made beside its name and takes it only when whole, so a failure keeps an older file.
  platform::ReplacementFile file(locationToSystem(outputPath));
  // Declared after `file`, so it is destroyed first: an early return closes the writer and removes
  // the temporary file before the replacement object goes. When no writer was made the pointer is
  // null and the deleter does not run.
  PendingFile writer(file.valid() ? AviWriterCreate(file.temporaryPath(), 0, 0) : nullptr,
                     AbandonFile{file.temporaryPath()});
  if (!writer) {
    result.error = "Unable to open file: " + output;
    return result;
  }
  int32_t stream = -1;
  const AviStreamDescription description = subtitleStreamDescription(renderWidth, renderHeight);
  if (AviWriterAddSubtitleStream(writer.get(), &stream, &description) != 0) {
    result.error = "Unable to add the subtitle stream to " + output;
    return result;
  }

  while (true) {
    uint32_t width = 0, height = 0, rawSize = 0;
    // Points into the converter and holds only until the next render, so each picture is coded and
    // written within its own pass of the loop.
    const uint8_t* rawData = nullptr;
    std::string timeText;
    const int32_t rendered =
        converter.renderSubtitle(renderWidth, renderHeight, width, height, rawData, rawSize, &timeText);
    if (rendered == kPSConverterNoSubtitle) break;
    if (rendered == kPSConverterSkipped) continue;
    if (rendered != kPSConverterOk) {
      result.error = "No font to draw the subtitles of " + input + " with";
      return result;
    }
    // current() is read after the render as the one-based number of the subtitle just drawn, so
    // number 1 takes flag 0. A flag list shorter than the subtitles leaves the rest at the bottom
    // of the frame.
    const size_t index = static_cast<size_t>(converter.current() - 1);
    const bool fullFrame = fullFrameFlags && index < fullFrameFlags->size() && (*fullFrameFlags)[index] != 0;
    uint32_t packetSize = 0;
    const auto packet = makeQuibPacket({rawData, rawSize}, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                       renderWidth, renderHeight, timeText, packetSize, fullFrame);
    // A picture can fit the frame and still be refused: one 728 pixels wide passes the placement
    // in a 1280-pixel frame, but the coder stops at 720. Only this subtitle is lost, not the file.
    if (!packet) {
      report("Subtitle " + intToString(converter.current()) + " skipped: its picture of " + intToString(width) + " x " +
             intToString(height) + " pixels does not fit a subtitle packet.");
      continue;
    }
    if (AviWriterWriteChunk(writer.get(), stream, 0, packet->data(), packetSize) != 0) {
      result.error = "Unable to write a subtitle packet to " + output;
      return result;
    }
    ++result.packetCount;
  }

  // Reached when each subtitle was skipped; returning here drops the temporary file, so an older
  // output is not replaced by an empty stream.
  if (result.packetCount == 0) {
    result.error = "No subtitle of " + input + " could be converted";
    return result;
  }
  // release() hands the writer over so that the deleter cannot close it a second time. The commit
  // runs only after a successful close, since the file must be complete before it takes its name.
  if (AviWriterClose(writer.release()) != 0 || !file.commit()) {
    result.error = "Unable to finish " + output;
    return result;
  }
  result.succeeded = true;
  return result;
}

// Writes straight under the final name, without a replacement file, so a failure later on needs
// abandonSubtitleAvi. The caller owns the returned writer.
AviWriter* SubtitleBuilder::openSubtitleAvi(const std::u16string& path, int32_t width, int32_t height) {
  const std::string output = locationForMessage(path);
  AviWriter* writer = AviWriterCreate(output, 0, 0);
  if (!writer) throw PemuException("Unable to open file : " + output + " in SubtitleBuilder::openSubtitleAvi");
  int32_t stream = -1;
  const AviStreamDescription description = subtitleStreamDescription(width, height);
  if (AviWriterAddSubtitleStream(writer, &stream, &description) != 0) {
    abandon(writer, output);
    throw PemuException("SubtitleBuilder::openSubtitleAvi( ... ) failed to add subtitle track in file : " + output);
  }
  return writer;
}

// Draws every text once for each button, so n buttons cost n x n drawings for n packets. The
// shorter of the two lists sets the count, and with no buttons it writes nothing and returns true.
// Rectangles are checked up front, so a missing one fails before the first packet is written.
bool SubtitleBuilder::writeMenuTextSubtitles(AviWriter* writer, int32_t width, int32_t height,
                                             const std::vector<const MenuRectangle*>& rectangles,
                                             const std::vector<std::u16string>& texts) {
  const size_t buttons = std::min(rectangles.size(), texts.size());
  for (size_t i = 0; i < buttons; ++i) {
    if (!rectangles[i]) return false;
  }
  MenuTextRasteriser rasteriser(options_.font);
  for (size_t i = 0; i < buttons; ++i) {
    // Each packet needs a picture of its own, as the highlighted button differs from one to the
    // next.
    if (!rasteriser.setup(width, height)) return false;
    for (size_t j = 0; j < buttons; ++j) {
      if (!rasteriser.drawLines({texts[j]}, rectangles[j]->getLeft(), rectangles[j]->getTop(), j == i)) return false;
    }
    const uint8_t* pixels = nullptr;
    uint32_t size = 0;
    rasteriser.finish(pixels, size);
    uint32_t packetSize = 0;
    // Picture and frame have the same size here, so the coder's limit of 720 pixels applies to the
    // menu width too.
    const auto packet = makeQuibPacket({pixels, size}, width, height, width, height,
                                       i == 0 ? kFirstMenuTimeText : kLaterMenuTimeText, packetSize, true);
    if (!packet || AviWriterWriteChunk(writer, 0, 0, packet->data(), packetSize) != 0) return false;
  }
  return true;
}

int SubtitleBuilder::closeSubtitleAvi(AviWriter* writer) { return AviWriterClose(writer); }

// Needs the path given to openSubtitleAvi, as the file to remove is found by converting it the
// same way.
void SubtitleBuilder::abandonSubtitleAvi(AviWriter* writer, const std::u16string& path) {
  abandon(writer, locationForMessage(path));
}
