#pragma once
// Copying bytes from one file to another inside the kernel, without passing them through the program.

#include <cstddef>
#include <cstdint>

namespace platform {

// Copies `count` bytes at `inPosition` of `in` to the current position of `out`, which moves past them. Gives
// the number of bytes copied (fewer only at the end of `in`), -1 on an error, or -2, with nothing copied, when the
// kernel cannot copy between these two files (the caller then copies through a buffer).
int64_t copyFileRange(int in, int64_t inPosition, int out, size_t count);

}  // namespace platform
