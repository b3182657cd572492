// Memory for large blocks in pages of 2 MiB where the system offers them (transparent huge pages). A block of a
// few MiB in ordinary pages costs hundreds of page faults when it is first written, each of them expensive on a
// virtual machine, and hundreds of TLB entries while it is used; in large pages it costs one or two of each.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr size_t kLargePageBytes = size_t(2) << 20;

// A private mapping of `bytes` rounded up to whole large pages, aligned to a large page and advised to use them
// (zero-filled, as every fresh mapping); null when it cannot be mapped. Its size is largePagesSize(bytes).
void* mapLargePages(size_t bytes);
size_t largePagesSize(size_t bytes);
// Releases a mapping of mapLargePages made for `bytes`; null is accepted.
void unmapLargePages(void* memory, size_t bytes);

}  // namespace platform
