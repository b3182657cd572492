// The three kernel levels of the decoder. Each kernel role has a portable member; the "MMX" and "integer SSE"
// levels select the vector members (SSE2 intrinsics on x86-64) where a role has one.
#pragma once

namespace nubra::dsp {

enum class KernelLevel { Portable = 0, Mmx = 1, IntegerSse = 2 };

}  // namespace nubra::dsp
