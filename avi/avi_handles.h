#pragma once
// RAII handles over the AVI library's reader and writer for C++ callers.

#include "avi/avi_reader.h"
#include "avi/avi_writer.h"

#include <memory>
#include <string>

struct AviReaderCloser {
  void operator()(AviReader* reader) const { aviin_close(reader); }
};
// An open AVI reader that closes itself.
using AviReaderHandle = std::unique_ptr<AviReader, AviReaderCloser>;

inline AviReaderHandle openAviReader(const std::string& path, int option, std::string* refusal = nullptr) {
  return AviReaderHandle(aviin_open(path, option, refusal));
}

// A writer that is closed (its result ignored) when the handle goes without an explicit close; a caller that
// needs the result closes it with AviWriterClose(handle.release()).
struct AviWriterCloser {
  void operator()(AviWriter* writer) const { AviWriterClose(writer); }
};
using AviWriterHandle = std::unique_ptr<AviWriter, AviWriterCloser>;
