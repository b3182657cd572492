// Test helpers shared by the kernel suites: the kernel levels to run over and their names for test titles.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "decoder/dsp/kernel_level.h"
#include "decoder/dsp/kernel_table.h"

namespace nubra::dsp::test {

inline constexpr std::array kEveryLevel{KernelLevel::Portable, KernelLevel::Mmx, KernelLevel::IntegerSse};
inline const auto kAllLevels = ::testing::ValuesIn(kEveryLevel);

inline std::string levelName(const ::testing::TestParamInfo<KernelLevel>& info) {
  switch (info.param) {
    case KernelLevel::Portable:
      return "Portable";
    case KernelLevel::Mmx:
      return "Mmx";
    case KernelLevel::IntegerSse:
      return "IntegerSse";
  }
  return "Unknown";
}

inline const DecoderKernelTable& portableKernels() { return decoderKernels(KernelLevel::Portable); }

}  // namespace nubra::dsp::test
