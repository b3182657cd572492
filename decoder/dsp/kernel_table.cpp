#include "decoder/dsp/kernel_table.h"

namespace nubra::dsp {

namespace {

DecoderKernelTable buildTable(KernelLevel level) {
  DecoderKernelTable table;
  installBlockKernels(table.block, level);
  installHalfPelKernels(table.halfpel, level);
  installQpelKernels(table.qpel, level);
  installGmcKernels(table.gmc, level);
  installColourKernels(table.colour, level);
  installPostKernels(table.post, level);
  return table;
}

}  // namespace

const DecoderKernelTable& decoderKernels(KernelLevel level) {
  static const DecoderKernelTable tables[] = {buildTable(KernelLevel::Portable), buildTable(KernelLevel::Mmx),
                                              buildTable(KernelLevel::IntegerSse)};
  return tables[static_cast<int>(level)];
}

}  // namespace nubra::dsp
