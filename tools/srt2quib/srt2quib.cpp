// srt2quib IN OUT [W H]: converts one SRT or MicroDVD file into a Quib subtitle file, as the muxer does for its
// text subtitle inputs, for a frame of W x H pixels (720 x 480 unless given).

#include "muxer/subtitles/subtitle_builder.h"
#include "platform/interrupt_cleanup.h"
#include "support/text_convert.h"
#include "support/utf8.h"

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

int usage() {
  std::cerr << "usage: srt2quib IN OUT [W H]\n"
               "  Converts the SRT (.srt) or MicroDVD (.sub) file IN into the Quib subtitle file OUT\n"
               "  for a video frame of W x H pixels (default 720 x 480).\n";
  return 1;
}

std::optional<int32_t> frameSize(std::string_view text) {
  // Digits alone pass, so "-5", "+5" and "7 20" are refused before conversion. Five characters cap
  // the value at 99999, well inside int32_t. Leading zeros count towards the five, and "0" gets
  // through here to be refused after conversion.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const int32_t value = stringToInt(text);
  if (value <= 0) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  platform::removeRegisteredPathsOnInterrupt("srt2quib");
  // W and H come as a pair: a width without a height makes argc 4 and gets the usage text.
  if (argc != 3 && argc != 5) return usage();
  int32_t width = 720;
  int32_t height = 480;
  if (argc == 5) {
    const auto w = frameSize(argv[3]);
    const auto h = frameSize(argv[4]);
    if (!w || !h) {
      std::cerr << "srt2quib: the frame size must be two positive whole numbers\n";
      return usage();
    }
    width = *w;
    height = *h;
  }
  const auto input = decodeUtf8String(argv[1]);
  const auto output = decodeUtf8String(argv[2]);
  if (!input || !output) {
    std::cerr << "srt2quib: file names must be UTF-8\n";
    return 1;
  }
  // Declared after the argument checks, so a rejected command line never declares OUT, and before
  // the builder receives that path.
  platform::declareResult(argv[2]);

  SubtitleBuildOptions options;
  // Builder messages go to standard error, which leaves standard output with just the closing
  // count line.
  options.messages = [](const std::string& message) { std::cerr << "srt2quib: " << message << "\n"; };
  SubtitleBuilder builder(std::move(options));
  const SubtitleBuildResult result = builder.buildSubtitleAvi(*input, *output, width, height);
  if (!result.succeeded) {
    std::cerr << "srt2quib: " << result.error << "\n";
    return 1;
  }
  // The count picks the ending: 1 prints "1 subtitle", while 0 prints "0 subtitles" and still
  // exits with 0.
  std::cout << result.packetCount << " subtitle" << (result.packetCount == 1 ? "" : "s") << " written to " << argv[2]
            << "\n";
  return 0;
}
