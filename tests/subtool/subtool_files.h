#pragma once
// Timecode files and subtitle bitmaps for the subtitle tool's tests, made with the project's own writer in a
// private scratch folder.

#include "subtool/bmp4.h"
#include "subtool/timecode_file.h"
#include "tests/platform/test_folder.h"

#include "platform/file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace subtooltest {

inline void writeBytes(const std::string& path, const std::string& bytes) {
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::WriteTruncate));
  ASSERT_TRUE(fd.valid()) << path;
  ASSERT_TRUE(platform::writeFully(fd.get(), bytes.data(), bytes.size()));
}

inline std::string readBytes(const std::string& path) {
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  if (!fd.valid()) return "<missing>";
  std::string bytes(static_cast<size_t>(platform::sizeOfFile(fd.get())), '\0');
  platform::readFully(fd.get(), bytes.data(), bytes.size());
  return bytes;
}

inline std::array<RgbColour, kBmp4ColourCount> subtitlePalette() {
  std::array<RgbColour, kBmp4ColourCount> palette{};
  palette[0] = {32, 32, 32};
  palette[1] = {0, 0, 0};
  palette[2] = {255, 255, 255};
  palette[3] = {255, 255, 0};
  return palette;
}

// A timecode file as the GUI writes it: the head and one CR LF ended line per list line (the last one without a
// line end when finalLineEnd is false).
inline std::string timecodeText(TvStandard standard, bool millisecondForm, const std::vector<std::string>& lines,
                                bool finalLineEnd = true) {
  TimecodeHead head;
  head.standard = standard;
  head.millisecondForm = millisecondForm;
  head.generated = {5, 3, 2025, 14, 7, 9, '/', ':'};
  const auto palette = subtitlePalette();
  std::copy_n(palette.begin(), 4, head.colours.begin());
  std::string text = formatTimecodeHead(head);
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (finalLineEnd || i + 1 < lines.size()) text += "\r\n";
  }
  if (!finalLineEnd && lines.empty()) text.resize(text.size() - 2);
  return text;
}

// A picture whose pixel (x, y), counted from the top left, has the value (x + 2 * y) % 4.
inline std::vector<uint8_t> stripedIndices(int32_t width, int32_t height) {
  std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) indices[static_cast<size_t>(y) * width + x] = (x + 2 * y) % 4;
  }
  return indices;
}

inline void writeBitmap(const std::string& path, int32_t width, int32_t height) {
  const auto file = encodeBmp4(width, height, stripedIndices(width, height), subtitlePalette());
  writeBytes(path, std::string(file.begin(), file.end()));
}

}  // namespace subtooltest
