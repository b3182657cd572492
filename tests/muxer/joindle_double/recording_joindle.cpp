// A stand-in for the muxing library in the muxer's tests. It records every argument vector it is given and writes
// a small file with what the muxer relies on, so that tests see the exact vectors and what follows from them:
//
// - JOINDLE_RECORD names a file to which each run appends its words, one a line, and then an empty line;
// - the output ("-o") is a RIFF "AVI " form holding a LIST "PMDT" with one "MTDA" chunk per metadata file ("-M")
//   and the menu chunk file ("-h") copied unchanged, then an empty LIST "movi"; with "-j 1" it follows the bytes
//   already in the output;
// - JOINDLE_RESULT, when set to a number other than 0, makes the run fail with that result, writing nothing;
//   JOINDLE_APPEND_RESULT does the same for the runs that append ("-j 1") only;
// - JOINDLE_STALL, when set, makes the run write the first half of its output and then wait for ever, as a long
//   mux would, for tests that end the muxer in the middle of it.

#include "pemu/progress_callback.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<char>;

void appendLe32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendChunk(Bytes& out, const char* id, const Bytes& data) {
  out.insert(out.end(), id, id + 4);
  appendLe32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) out.push_back(0);
}

Bytes listOf(const char* type, const Bytes& content) {
  Bytes list(type, type + 4);
  list.insert(list.end(), content.begin(), content.end());
  return list;
}

bool readWhole(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void record(int argc, const char* const* argv) {
  const char* path = std::getenv("JOINDLE_RECORD");
  if (!path) return;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
  out << '\n';
}

// The result a run is asked to fail with, or 0.
int failureAskedFor(bool append) {
  const char* result = std::getenv(append ? "JOINDLE_APPEND_RESULT" : "JOINDLE_RESULT");
  if (!result && append) result = std::getenv("JOINDLE_RESULT");
  return result ? std::atoi(result) : 0;
}

int run(int argc, const char* const* argv, ProgressCallback callback, void* context) {
  record(argc, argv);
  std::string output;
  bool append = false;
  std::vector<std::string> metadata;
  std::string menuChunk;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "-o") output = argv[i + 1];
    if (option == "-j") append = std::strcmp(argv[i + 1], "1") == 0;
    if (option == "-M") metadata.push_back(argv[i + 1]);
    if (option == "-h") menuChunk = argv[i + 1];
  }
  if (const int result = failureAskedFor(append); result != 0) {
    if (callback) callback(context, 0, 0, "the recording library fails as asked");
    return result;
  }
  if (output.empty()) return 2;

  Bytes metadataChunks;
  for (const std::string& file : metadata) {
    Bytes bytes;
    if (!readWhole(file, bytes)) return 3;
    appendChunk(metadataChunks, "MTDA", bytes);
  }
  Bytes form = listOf("AVI ", {});
  appendChunk(form, "LIST", listOf("PMDT", metadataChunks));
  if (!menuChunk.empty()) {
    Bytes bytes;
    if (!readWhole(menuChunk, bytes)) return 4;
    form.insert(form.end(), bytes.begin(), bytes.end());
  }
  appendChunk(form, "LIST", listOf("movi", {}));
  Bytes riff;
  appendChunk(riff, "RIFF", form);

  std::ofstream out(output, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (std::getenv("JOINDLE_STALL")) {
    out.write(riff.data(), static_cast<std::streamsize>(riff.size() / 2));
    out.flush();
    for (;;) pause();
  }
  out.write(riff.data(), static_cast<std::streamsize>(riff.size()));
  if (!out.flush()) return 5;
  if (callback) callback(context, 1, 1, nullptr);
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int Joindle(int argc, const char* const* argv,
                                                              ProgressCallback callback, void* context) {
  try {
    return run(argc, argv, callback, context);
  } catch (...) {
    return 6;
  }
}
