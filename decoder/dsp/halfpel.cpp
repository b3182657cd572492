/*
 * Fills the half-pel kernel table by instantiating kernel templates for each block shape, position
 * and rounding type. Small wrapper structs present the portable and SSE2 functions in one form, so
 * the same fill helpers serve both. The portable members are installed first and the vector ones
 * then replace those for the 16x16 and 8x8 shapes. The table's entries are null until
 * installHalfPelKernels has run.
 */
#include "decoder/dsp/halfpel.h"

#include "decoder/dsp/halfpel_kernels.h"
#include "decoder/dsp/x86/halfpel_sse2.h"

namespace nubra::dsp {

namespace {

// The third Member argument must equal the column index, since callers select by HalfPelPosition.
// A copy does no rounding, so both rows share one instance.
template <int W, int H, template <int, int, int, int> class Member>
void fillSet(HalfPelFn (&set)[2][4]) {
  set[0][0] = set[1][0] = Member<W, H, 0, 0>::fn;
  set[0][1] = Member<W, H, 1, 0>::fn;
  set[0][2] = Member<W, H, 2, 0>::fn;
  set[0][3] = Member<W, H, 3, 0>::fn;
  set[1][1] = Member<W, H, 1, 1>::fn;
  set[1][2] = Member<W, H, 2, 1>::fn;
  set[1][3] = Member<W, H, 3, 1>::fn;
}

// A function template cannot be a template template argument; a struct holding the function
// pointer can.
template <int W, int H, int P, int R>
struct Portable {
  static constexpr HalfPelFn fn = portable::halfPel<W, H, P, R>;
};

#if defined(__SSE2__)
template <int W, int H, int P, int R>
struct Sse2 {
  static constexpr HalfPelFn fn = sse2::halfPel<W, H, P, R>;
};
#endif

// There is no rounding dimension because averaging uses the rounding prediction only.
template <int W, int H, template <int, int, int> class Member>
void fillAverages(HalfPelFn (&set)[4]) {
  set[0] = Member<W, H, 0>::fn;
  set[1] = Member<W, H, 1>::fn;
  set[2] = Member<W, H, 2>::fn;
  set[3] = Member<W, H, 3>::fn;
}

template <int W, int H, int P>
struct PortableAverage {
  static constexpr HalfPelFn fn = portable::halfPelAverage<W, H, P>;
};

#if defined(__SSE2__)
template <int W, int H, int P>
struct Sse2Average {
  static constexpr HalfPelFn fn = sse2::halfPelAverage<W, H, P>;
};
#endif

}  // namespace

void installHalfPelKernels(HalfPelKernels& kernels, KernelLevel level) {
  fillSet<16, 16, Portable>(kernels.block16x16);
  fillSet<8, 8, Portable>(kernels.block8x8);
  fillSet<16, 8, Portable>(kernels.block16x8);
  fillSet<8, 4, Portable>(kernels.block8x4);
  kernels.copyNotCoded16x16 = portable::halfPel<16, 16, 0, 0>;
  fillAverages<16, 16, PortableAverage>(kernels.average16x16);
  fillAverages<8, 8, PortableAverage>(kernels.average8x8);
#if defined(__SSE2__)
  // Both vector levels use the same members: the byte-average instruction that the integer-SSE level adds is
  // part of SSE2, and every member gives the portable output.
  if (level != KernelLevel::Portable) {
    fillSet<16, 16, Sse2>(kernels.block16x16);
    fillSet<8, 8, Sse2>(kernels.block8x8);
    kernels.copyNotCoded16x16 = sse2::halfPel<16, 16, 0, 0>;
    fillAverages<16, 16, Sse2Average>(kernels.average16x16);
    fillAverages<8, 8, Sse2Average>(kernels.average8x8);
  }
#else
  (void)level;
#endif
}

}  // namespace nubra::dsp
