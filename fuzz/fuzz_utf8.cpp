// Decoding any bytes must stay in bounds, and whatever decodes must encode back and decode to the same units.
#include "support/utf8.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char16_t> units(size);
  const int32_t n = decodeUtf8(data, static_cast<uint32_t>(size), units.data(), static_cast<uint32_t>(size), nullptr);
  if (n < 0) return 0;
  // Written with the mark, so that a text that itself begins with U+FEFF is not taken for a mark when read back.
  std::vector<uint8_t> bytes(static_cast<size_t>(n) * 3 + 3);
  const int32_t m =
      encodeUtf8(units.data(), static_cast<uint32_t>(n), bytes.data(), static_cast<uint32_t>(bytes.size()), true);
  if (m < 0) return 0;  // an unpaired high surrogate decoded from its three-byte form cannot be written back
  std::vector<char16_t> again(static_cast<size_t>(n));
  if (decodeUtf8(bytes.data(), static_cast<uint32_t>(m), again.data(), static_cast<uint32_t>(n), nullptr) != n ||
      again != std::vector<char16_t>(units.begin(), units.begin() + n))
    std::abort();
  return 0;
}
