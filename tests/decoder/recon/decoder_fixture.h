// A decoder instance with picture buffers and maps for a picture size, for tests of the reconstruction layers
// that read and write the core's state directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/bitstream/bit_reader.h"
#include "decoder/decoder_instance.h"
#include "decoder/dsp/kernel_table.h"
#include "decoder/nubra.h"
#include "decoder/recon/picture_buffers.h"

namespace nubra::recon::test {

struct DecoderFixture {
  DecoderFixture(int width, int height, dsp::KernelLevel level = dsp::KernelLevel::Portable) {
    DecInitParams params{500, 0, 0, nullptr, nullptr};
    EXPECT_EQ(nubra(&handle, DEC_OPT_INIT, &params, nullptr), 0);
    EXPECT_EQ(ensurePictureBuffers(instance(), width, height), 0);
    core().kernels = &dsp::decoderKernels(level);
    core().quantiser = 1;
    core().vopFcodeForward = 1;
    core().decodePicture = instance().backwardReference;
  }
  ~DecoderFixture() { nubra(handle, DEC_OPT_RELEASE, nullptr, nullptr); }
  DecoderFixture(const DecoderFixture&) = delete;
  DecoderFixture& operator=(const DecoderFixture&) = delete;

  DecoderInstance& instance() { return *static_cast<DecoderInstance*>(handle); }
  DecoderCore& core() { return *instance().core; }

  void* handle = nullptr;
};

// A bit reader over bytes that the test keeps alive.
struct ReaderOver {
  explicit ReaderOver(std::vector<std::uint8_t> data) : bytes(std::move(data)) {
    bitstream::initBitReader(reader, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  std::vector<std::uint8_t> bytes;
  bitstream::BitReader reader{};
};

// One data line of a code-table file: the code word and the integer columns (special rows carry their words).
struct DataRow {
  std::string code;
  std::vector<std::string> words;
};

// Reads the data lines of decoder/tables/data/<name>.txt, the files the decoder's tables are generated from.
inline std::vector<DataRow> readTableData(const std::string& name) {
  std::ifstream in(std::string(NUBRA_TABLE_DATA_DIR) + "/" + name + ".txt");
  EXPECT_TRUE(in.good()) << name;
  std::vector<DataRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("fields:", 0) == 0) continue;
    std::istringstream words(line);
    DataRow row;
    words >> row.code;
    for (std::string w; words >> w;) row.words.push_back(w);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace nubra::recon::test
