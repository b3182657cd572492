/*
 * Builds one table of kernel pointers per level and settles which level applies. A forced level
 * wins, then NUBRA_CPU, then the CPUID feature bits; decoderKernels turns the resulting level into
 * its table. The forced level is the only state here that changes after the tables are built.
 */
#include "decoder/dsp/kernel_table.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace nubra::dsp {

namespace {

DecoderKernelTable buildTable(KernelLevel level) {
  DecoderKernelTable table;
  installBlockKernels(table.block, level);
  installHalfPelKernels(table.halfpel, level);
  installQpelKernels(table.qpel, level);
  installAverageKernels(table.average, level);
  installGmcKernels(table.gmc, level);
  installColourKernels(table.colour, level);
  installPostKernels(table.post, level);
  installPrefetchKernels(table.prefetch, level);
  return table;
}

}  // namespace

const DecoderKernelTable& decoderKernels(KernelLevel level) {
  // The level is the index, so this order must match the KernelLevel values: IntegerSse = 2 picks
  // the third entry. The first call builds all three, whichever level it asks for.
  static const DecoderKernelTable tables[] = {buildTable(KernelLevel::Portable), buildTable(KernelLevel::Mmx),
                                              buildTable(KernelLevel::IntegerSse)};
  return tables[static_cast<int>(level)];
}

unsigned getCpuFeatures() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  const unsigned highest = __get_cpuid_max(0, nullptr);
  if (highest == 0) return 0;
  __cpuid(0, eax, ebx, ecx, edx);
  char vendor[12];
  // CPUID leaf 0 spreads the vendor string over EBX, EDX, ECX in that order, hence the copy order.
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  const bool amd = std::memcmp(vendor, "AuthenticAMD", 12) == 0;
  __cpuid(1, eax, ebx, ecx, edx);
  if (!(edx & (1u << 23))) return 0;
  unsigned features = kCpuMmx;
  if (edx & (1u << 25)) features |= kCpuSse;
  if (edx & (1u << 26)) features |= kCpuSse2;
  // The two compilers' headers declare the result int and unsigned.
  if (static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr)) >= 0x80000001u) {
    __cpuid(0x80000001u, eax, ebx, ecx, edx);
    if (edx & (1u << 31)) features |= kCpu3DNow;
    // Bit 22 counts only under the AMD vendor string; elsewhere it is ignored.
    if (amd && (edx & (1u << 22))) features |= kCpuMmxExtensions;
  }
  return features;
#else
  return 0;
#endif
}

KernelLevel kernelLevelForFeatures(unsigned features) {
  // Tested before MMX because such processors also report MMX: 1 | 8 = 9 gives IntegerSse, while 1
  // | 4 = 5 gives Mmx.
  if (features & (kCpuSse | kCpuMmxExtensions)) return KernelLevel::IntegerSse;
  if (features & kCpuMmx) return KernelLevel::Mmx;
  return KernelLevel::Portable;
}

namespace {
// -1: nothing forced; else the forced level.
std::atomic<int> forcedLevel{-1};
}  // namespace

bool parseKernelLevel(const char* text, KernelLevel* level) {
  if (!text) return false;
  if (std::strcmp(text, "portable") == 0) {
    *level = KernelLevel::Portable;
  } else if (std::strcmp(text, "mmx") == 0) {
    *level = KernelLevel::Mmx;
  } else if (std::strcmp(text, "isse") == 0) {
    *level = KernelLevel::IntegerSse;
  } else {
    return false;
  }
  return true;
}

KernelLevel selectedKernelLevel() {
  const int forced = forcedLevel.load();
  // Portable is 0, so the test must include zero.
  if (forced >= 0) return static_cast<KernelLevel>(forced);
  KernelLevel level;
  // An unset variable arrives as null and, like an unknown name, falls through to the processor's
  // level.
  if (parseKernelLevel(std::getenv("NUBRA_CPU"), &level)) return level;
  return kernelLevelForFeatures(getCpuFeatures());
}

void forceKernelLevel(KernelLevel level) { forcedLevel.store(static_cast<int>(level)); }

void clearForcedKernelLevel() { forcedLevel.store(-1); }

}  // namespace nubra::dsp
