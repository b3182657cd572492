// The text subtitle road of the muxer: drawing every subtitle of a film and coding it into a packet. A film has
// about 1500 subtitles; each converter loads its face once and keeps the glyphs it has drawn.
#include "muxer/subtitles/ps_converter.h"
#include "muxer/subtitles/quib_packet.h"
#include "platform/file.h"
#include "platform/temp_file.h"
#include "support/utf8.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

const std::vector<const char*> kEnglishWords = {"the",    "night", "was",     "quiet", "until", "somebody", "opened",
                                                "door",   "and",   "said",    "hello", "we",    "have",     "to",
                                                "leave",  "now",   "before",  "morning", "comes", "back"};
// Half the words need faces other than the subtitle face: Chinese, Japanese and Korean, and characters
// (Vietnamese, Greek, Hebrew) that it may or may not have.
const std::vector<const char*> kMixedWords = {"中文",  "字幕",   "今晚",   "ひらがな", "カタカナ", "한국어", "안녕하세요",
                                              "Tiếng", "Việt",   "Ελληνικά", "שלום",     "the",    "night",  "was",
                                              "quiet", "opened", "door",   "hello",    "leave",  "now"};

// An SRT file of `count` two-line subtitles of the words.
std::string filmSubtitles(int count, const std::vector<const char*>& words) {
  std::mt19937 random(3);
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int start = i * 3;
    char times[64];
    std::snprintf(times, sizeof times, "%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\n", start / 3600, start / 60 % 60,
                  start % 60, start / 3600, start / 60 % 60, (start + 2) % 60);
    text += std::to_string(i + 1) + "\n" + times;
    for (int line = 0; line < 2; ++line) {
      const int length = 3 + static_cast<int>(random() % 6);
      for (int w = 0; w < length; ++w)
        text += std::string(words[random() % words.size()]) + (w + 1 < length ? " " : "\n");
    }
    text += "\n";
  }
  return text;
}

// Each iteration makes its converter, which opens its faces and draws every glyph anew: the stand-in faces too.
void renderAndCodeFilm(benchmark::State& state, const std::vector<const char*>& words) {
  if (!platform::isRegularOrDeviceFile(kFontPath)) {
    state.SkipWithError("the DejaVu Sans Bold font is not installed");
    return;
  }
  const std::string folder = platform::createTempDirectory("subtitle-bench-");
  const std::string path = folder + "/film.srt";
  const std::string text = filmSubtitles(static_cast<int>(state.range(0)), words);
  {
    platform::UniqueFd file(platform::openFile(path, platform::OpenMode::WriteTruncate));
    platform::writeFully(file.get(), text.data(), text.size());
  }
  const std::u16string widePath = decodeUtf8String(path).value();
  for (auto _ : state) {
    PSConverter converter(platform::FontFile{kFontPath, 0, "DejaVu Sans", true});
    converter.loadFile(widePath);
    uint32_t width = 0, height = 0, size = 0, dataSize = 0;
    const uint8_t* pixels = nullptr;
    while (converter.renderSubtitle(720, 480, width, height, pixels, size, nullptr) == kPSConverterOk) {
      benchmark::DoNotOptimize(
          encodeQuibRle({pixels, size}, static_cast<int32_t>(width), static_cast<int32_t>(height), dataSize));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  platform::removeTree(folder);
}

void BM_RenderAndCodeFilm(benchmark::State& state) { renderAndCodeFilm(state, kEnglishWords); }
BENCHMARK(BM_RenderAndCodeFilm)->Arg(1500)->Unit(benchmark::kMillisecond);

void BM_RenderAndCodeMixedScriptFilm(benchmark::State& state) { renderAndCodeFilm(state, kMixedWords); }
BENCHMARK(BM_RenderAndCodeMixedScriptFilm)->Arg(1500)->Unit(benchmark::kMillisecond);

// The largest text subtitle picture with one code word a pixel: the coder's worst case.
void BM_CodeWorstCasePicture(benchmark::State& state) {
  const int32_t width = 712, height = 472;
  std::vector<uint8_t> bits(static_cast<size_t>(width) * height / 2, 0x12);
  uint32_t dataSize = 0;
  for (auto _ : state) benchmark::DoNotOptimize(encodeQuibRle(bits, width, height, dataSize));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bits.size()));
}
BENCHMARK(BM_CodeWorstCasePicture);

}  // namespace
