// Any bytes given as a subtitle bitmap must be refused or unpacked within bounds into exactly the pixels the
// header promises; any bytes given as a timecode list line must be cut into fields without reading past it.
#include "subtool/bmp4.h"
#include "subtool/timecode_file.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const auto bitmap = UnpackBitmap4(std::span(data, size))) {
    const uint64_t pixels = static_cast<uint64_t>(bitmap->width) * static_cast<uint64_t>(bitmap->height);
    if (bitmap->width <= 0 || bitmap->height <= 0 || bitmap->pixels.size() != (pixels + 1) / 2) std::abort();
    highestPixelValue(*bitmap);
  }
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (const auto nameEnd = listLineNameEnd(line)) {
    const TimeForm form = marksMillisecondForm(line, *nameEnd) ? TimeForm::Millisecond : TimeForm::Frame;
    if (const auto fields = listLineFields(line, *nameEnd, form)) {
      listLineNumber(fields->width);
      if (!isClockText(fields->startClock)) return 0;
    }
  }
  return 0;
}
