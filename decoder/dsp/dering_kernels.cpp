// Deringing: block activity, the smoothing decision with flags carried along the motion, the sigma filter, and
// the integer-SSE level's range-based smoothing.
#include <algorithm>
#include <cstdlib>

#include "decoder/dsp/post_portable.h"

namespace nubra::dsp {

// Storage is slightly larger than the block grid: a 720x576 picture has 90x72 luma blocks but room
// for 91x73, while indexing still steps by lumaBlocksPerRow. Zeroed activity keeps a block under
// the smoothing threshold until it is measured.
void initDeringMaps(DeringMaps& maps, int width, int height) {
  maps.lumaBlocksPerRow = (width + 7) / 8;
  maps.lumaBlockRows = (height + 7) / 8;
  maps.chromaBlocksPerRow = (width / 2 + 7) / 8;
  const auto luma = static_cast<std::size_t>(((width + 15) / 8) * ((height + 15) / 8));
  const auto chroma = static_cast<std::size_t>(((width + 15) / 16) * ((height + 15) / 16));
  maps.lumaActivity.assign(luma, 0);
  maps.currentFlags.assign(luma, 0);
  maps.previousFlags.assign(luma, 0);
  maps.uActivity.assign(chroma, 0);
  maps.vActivity.assign(chroma, 0);
}

// Belongs between pictures: deringBlock writes currentFlags and reads previousFlags, so the swap
// turns the flags just written into history. It clears nothing; a slot is renewed only when
// deringBlock visits it.
void exchangeDeringFlags(DeringMaps& maps) { maps.currentFlags.swap(maps.previousFlags); }

namespace portable {

namespace {

// Spread over 64 samples, this is an average deviation of 5 from the block mean.
constexpr uint32_t kActivityThreshold = 320;

// Null means the flat index lies past the map; a negative index becomes a huge unsigned value and
// is caught too. Only the flat index is tested, so bx must stay below the row's block count.
uint32_t* activitySlot(DeringMaps& maps, int bx, int by, int planeNumber) {
  if (planeNumber == 0) {
    const auto i = static_cast<std::size_t>(by * maps.lumaBlocksPerRow + bx);
    return i < maps.lumaActivity.size() ? &maps.lumaActivity[i] : nullptr;
  }
  auto& map = planeNumber == 1 ? maps.uActivity : maps.vActivity;
  const auto i = static_cast<std::size_t>(by * maps.chromaBlocksPerRow + bx);
  return i < map.size() ? &map[i] : nullptr;
}

uint8_t* blockAt(uint8_t* plane, int stride, int bx, int by) {
  return plane + static_cast<std::ptrdiff_t>(8 * by) * stride + 8 * bx;
}

// A neighbour outside its ring's limit is replaced by the centre value, which spares edges and
// keeps the weights at 32 in total: 4 for the centre, 2 for each of 8 inner samples, 1 for each of
// 12 outer ones. At qp 5 the limits are 6 and 8. Two samples around the block are read.
void sigmaFilter(uint8_t* block, int stride, int qp) {
  static constexpr int kThresholds[7] = {0, 1, 3, 5, 6, 6, 7};
  const int t = qp > 6 ? 7 : kThresholds[std::max(qp, 0)];
  const int t2 = qp <= 4 ? t + 1 : t + 2;
  uint8_t out[8][8];
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const uint8_t* centre = block + static_cast<std::ptrdiff_t>(r) * stride + c;
      const int value = *centre;
      int inner = 0, outer = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          const int ring = std::max(std::abs(dx), std::abs(dy));
          if (ring == 0 || (std::abs(dx) == 2 && std::abs(dy) == 2)) continue;
          int n = centre[dy * stride + dx];
          const int limit = ring == 1 ? t : t2;
          if (n < value - limit || n > value + limit) n = value;
          (ring == 1 ? inner : outer) += n;
        }
      }
      out[r][c] = static_cast<uint8_t>((16 + 4 * value + 2 * inner + outer) >> 5);
    }
  }
  for (int r = 0; r < 8; ++r) std::copy(out[r], out[r] + 8, block + static_cast<std::ptrdiff_t>(r) * stride);
}

}  // namespace

void measureBlockActivity(DeringMaps& maps, const uint8_t* plane, int, int, int stride, int, int bx, int by,
                          int planeNumber) {
  uint32_t* slot = activitySlot(maps, bx, by, planeNumber);
  if (slot == nullptr) return;
  const uint8_t* block = plane + static_cast<std::ptrdiff_t>(8 * by) * stride + 8 * bx;
  int sum = 0;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) sum += block[r * stride + c];
  const int mean = (sum + 32) >> 6;
  uint32_t activity = 0;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) activity += static_cast<uint32_t>(std::abs(block[r * stride + c] - mean));
  *slot = activity;
}

void noActivity(DeringMaps&, const uint8_t*, int, int, int, int, int, int, int) {}

void deringBlock(DeringMaps& maps, uint8_t* plane, int, int planeHeight, int stride, int qp, int bx, int by,
                 int planeNumber, int intra, BlockVector vector, int apply) {
  uint32_t* activity = activitySlot(maps, bx, by, planeNumber);
  if (activity == nullptr) return;
  bool filter = *activity >= kActivityThreshold;
  if (planeNumber == 0) {
    const auto here = static_cast<std::size_t>(by * maps.lumaBlocksPerRow + bx);
    uint8_t carried = 0;
    if (!intra) {
      // Sixteen vector units move one 8-sample block. Division truncates toward zero, so
      // components from -23 to 7 stay on the same block and -24 is the first to reach the one
      // before.
      const int px = bx + (vector.x + 8) / 16;
      const int py = by + (vector.y + 8) / 16;
      if (px >= 0 && px < maps.lumaBlocksPerRow && py >= 0 && py < (planeHeight + 7) / 8) {
        const uint8_t previous = maps.previousFlags[static_cast<std::size_t>(py * maps.lumaBlocksPerRow + px)];
        carried = previous != 0 ? static_cast<uint8_t>(previous - 1) : 0;
      }
    }
    maps.currentFlags[here] = carried;
    if (filter) {
      // An active block starts a countdown: qp 5 and activity 640 give 8 * 640 / 320 = 16. Later
      // inter blocks that are not active themselves inherit the value less one and are smoothed
      // until it reaches 0. Only the low eight bits are kept.
      maps.currentFlags[here] = static_cast<uint8_t>((static_cast<uint32_t>(qp + 3) * *activity / 320) & 0xFF);
    } else {
      filter = carried != 0;
    }
  }
  // The flags above are updated even when apply is 0, so the countdown survives pictures that are
  // not smoothed.
  if (filter && apply) sigmaFilter(blockAt(plane, stride, bx, by), stride, qp);
}

// Decides from the block's own sample range and uses no maps, so nothing here bounds bx and by;
// the caller must keep the block and two samples around it readable.
void deringBlockByRange(DeringMaps&, uint8_t* plane, int, int, int stride, int qp, int bx, int by, int, int,
                        BlockVector, int apply) {
  if (!apply) return;
  uint8_t* block = blockAt(plane, stride, bx, by);
  int lo = 255, hi = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      lo = std::min(lo, static_cast<int>(block[r * stride + c]));
      hi = std::max(hi, static_cast<int>(block[r * stride + c]));
    }
  }
  const int range = hi - lo;
  if (range < 16) return;
  const int a = std::min(3 * qp, (range + 2) / 5);
  // The 24 neighbours weigh b each and the centre 256 - 24 * b, always 256 in total; the cap of 10
  // keeps the centre weight positive. With qp 5 and range 52, a is 10, b is 5 and the centre
  // weighs 136.
  const int b = std::min(10, (qp + 2) / 4 + (qp % 2) + 3);
  uint8_t out[8][8];
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const uint8_t* centre = block + static_cast<std::ptrdiff_t>(r) * stride + c;
      const int value = *centre;
      int sum = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const int n = centre[dy * stride + dx];
          sum += (n < value - a || n > value + a) ? value : n;
        }
      }
      out[r][c] = static_cast<uint8_t>(std::clamp((value * (256 - 24 * b) + b * sum + 128) >> 8, 0, 255));
    }
  }
  for (int r = 0; r < 8; ++r) std::copy(out[r], out[r] + 8, block + static_cast<std::ptrdiff_t>(r) * stride);
}

}  // namespace portable

}  // namespace nubra::dsp
