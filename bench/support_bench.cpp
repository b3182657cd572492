// The UTF-8 codec runs over whole project and subtitle files; iconv is the yardstick.
#include "support/utf8.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <random>
#include <string>

namespace {

// Out of ten units about seven are ASCII, two lie in 0xA0 to 0x69F and take two UTF-8 bytes, and
// one lies in 0x4E00 to 0x5DFF and takes three, or about 1.4 bytes a unit. No surrogates occur, so
// each unit is a whole character.
std::u16string mixedText(size_t units) {
  std::mt19937 rng(1);
  std::u16string text;
  while (text.size() < units) {
    const int kind = static_cast<int>(rng() % 10);
    if (kind < 7)
      text += static_cast<char16_t>(0x20 + rng() % 0x5F);
    else if (kind < 9)
      text += static_cast<char16_t>(0xA0 + rng() % 0x600);
    else
      text += static_cast<char16_t>(0x4E00 + rng() % 0x1000);
  }
  return text;
}

void BM_EncodeUtf8(benchmark::State& state) {
  const std::u16string text = mixedText(static_cast<size_t>(state.range(0)));
  // Three bytes is the most that one UTF-16 unit can need, so the output always fits.
  std::string out(text.size() * 3, '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(encodeUtf8(text.data(), static_cast<uint32_t>(text.size()),
                                        reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(out.size()),
                                        false));
  }
  // Both encoders count the UTF-16 input, two bytes a unit, so their rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_EncodeUtf8)->Arg(10 << 20);

void BM_EncodeIconv(benchmark::State& state) {
  const std::u16string text = mixedText(static_cast<size_t>(state.range(0)));
  std::string out(text.size() * 3, '\0');
  // Naming the byte order means no byte order mark is expected; it matches char16_t in memory on a
  // little-endian machine only.
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  for (auto _ : state) {
    // iconv moves the pointers and lowers the counts as it goes, so all four are set anew for each
    // iteration; otherwise the second call would find no input left.
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    size_t inLeft = text.size() * 2;
    char* o = out.data();
    size_t outLeft = out.size();
    benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &o, &outLeft));
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_EncodeIconv)->Arg(10 << 20);

void BM_DecodeUtf8(benchmark::State& state) {
  const std::u16string text = mixedText(static_cast<size_t>(state.range(0)));
  const std::string utf8 = *encodeUtf8String(text);
  // A UTF-8 byte never yields more than one UTF-16 unit, so the byte count is enough room.
  std::u16string out(utf8.size(), u'\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(decodeUtf8(reinterpret_cast<const uint8_t*>(utf8.data()),
                                        static_cast<uint32_t>(utf8.size()), out.data(),
                                        static_cast<uint32_t>(out.size()), nullptr));
  }
  // Counts UTF-8 bytes, unlike the encoders, so this rate is not on the same scale as theirs.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
}
BENCHMARK(BM_DecodeUtf8)->Arg(10 << 20);

}  // namespace
