// Any bytes given as a subtitle file must read without leaving their bounds, and every subtitle read must lay
// out within the picture limits of its frame.
#include "muxer/subtitles/ps_converter.h"
#include "muxer/subtitles/text_subtitles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = decodeSubtitleText({data, size});
  const SubtitleRenderGeometry geometry = subtitleRenderGeometry(720, 480);
  auto measure = [](std::u16string_view line) {
    return platform::TextExtent{static_cast<int32_t>(line.size()) * 9, 33};
  };
  for (const auto& subtitles : {parseSrt(text), parseMicroDvd(text)}) {
    for (const TextSubtitle& subtitle : subtitles) {
      const auto timeText = formatSubtitleTimeText(subtitle.start, subtitle.end);
      if (timeText && timeText->size() != 27) std::abort();
      const SubtitleLayout layout = layoutSubtitle(subtitle.lines, geometry, measure);
      if (layout.width > geometry.maxPictureWidth || layout.height > geometry.maxPictureHeight) std::abort();
    }
  }
  return 0;
}
