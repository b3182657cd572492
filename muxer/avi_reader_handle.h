/*
 * Ties aviin_open to aviin_close through a unique_ptr; a null result gives an empty handle, for
 * which the closer never runs.
 */
#pragma once
// An open AVI reader that closes itself.

#include "avi/avi_reader.h"

#include <memory>
#include <string>

struct AviReaderCloser {
  void operator()(AviReader* reader) const { aviin_close(reader); }
};
using AviReaderHandle = std::unique_ptr<AviReader, AviReaderCloser>;

inline AviReaderHandle openAviReader(const std::string& path, int option) {
  return AviReaderHandle(aviin_open(path, option));
}
