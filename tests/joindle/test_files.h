#pragma once
// Fixture paths and the shared byte-file helpers, as the muxing library's tests use them.

#include "tests/common/riff_builder.h"

#include <string>

namespace joindle_test {

inline std::string dataFile(const std::string& relative) { return std::string(PEMU_TEST_DATA_DIR) + "/" + relative; }

using avitest::readFile;
using avitest::writeFile;

}  // namespace joindle_test
