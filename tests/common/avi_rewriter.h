#pragma once
// A test-only rewriter of AVI files: a file is read with the project's reader (its stream records, its movie
// chunks in file order and their idx1 flags) into a layout that a test edits (rename, drop, reorder, merge or
// patch chunks, patch stream headers and formats, leave idx1 out) and that the test builder writes back. It
// makes the variants of the corpus files that no encoder or muxer writes.
//
//   AviRewrite file = readAviForRewrite(corpus("video_only.avi"));
//   file.layout.chunks[2].id = "00db";
//   writeFile(path, file.build());

#include "tests/common/avi_records_builder.h"

#include <map>
#include <string>

namespace avitest {

struct AviRewrite {
  AviLayout layout;
  // idx1 sizes written in place of the true size of chunk n (by its place in layout.chunks).
  std::map<size_t, uint32_t> indexSizes;

  Bytes build() const;

  // Chunks [first, first + count) become one chunk with the first one's id and flags.
  void mergeChunks(size_t first, size_t count);
  // The first VOL (00 00 01 2x) header of the chunk and everything up to the next start code are taken out.
  void stripVol(size_t chunk);
};

// Reads the file; the test fails when the reader refuses it. Text streams keep their four format values;
// names are kept; the OpenDML frame count is kept when the file has one.
AviRewrite readAviForRewrite(const std::string& path);

}  // namespace avitest
