#include "decoder/c311/edge_emulation.h"

#include <algorithm>
#include <cstring>

namespace nubra::c311 {

namespace {

enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

// One plane of the reference with its visible size, border depth and segment length.
struct PlaneGeometry {
  uint8_t* origin;
  int stride;
  int width, height;
  int border;  // depth of the border and length of a segment: 16 luma, 8 chroma
};

void fillRect(uint8_t* topLeft, int stride, int columns, int rows, uint8_t value) {
  for (int r = 0; r < rows; ++r) std::memset(topLeft + r * stride, value, static_cast<std::size_t>(columns));
}

uint8_t* at(const PlaneGeometry& p, int x, int y) { return p.origin + y * p.stride + x; }

void padLeftSegment(const PlaneGeometry& p, int segment) {
  const int first = segment * p.border, end = std::min(first + p.border, p.height);
  for (int y = first; y < end; ++y) std::memset(at(p, -p.border, y), *at(p, 0, y), static_cast<std::size_t>(p.border));
}

void padRightSegment(const PlaneGeometry& p, int segment) {
  const int first = segment * p.border, end = std::min(first + p.border, p.height);
  for (int y = first; y < end; ++y)
    std::memset(at(p, p.width, y), *at(p, p.width - 1, y), static_cast<std::size_t>(p.border));
}

void padTopSegment(const PlaneGeometry& p, int segment) {
  const int first = segment * p.border, end = std::min(first + p.border, p.width);
  if (end <= first) return;
  for (int y = -p.border; y < 0; ++y)
    std::memcpy(at(p, first, y), at(p, first, 0), static_cast<std::size_t>(end - first));
}

void padBottomSegment(const PlaneGeometry& p, int segment) {
  const int first = segment * p.border, end = std::min(first + p.border, p.width);
  if (end <= first) return;
  for (int y = p.height; y < p.height + p.border; ++y)
    std::memcpy(at(p, first, y), at(p, first, p.height - 1), static_cast<std::size_t>(end - first));
}

void padCorner(const PlaneGeometry& p, Corner corner) {
  const bool right = corner == kTopRight || corner == kBottomRight;
  const bool bottom = corner == kBottomLeft || corner == kBottomRight;
  const uint8_t value = *at(p, right ? p.width - 1 : 0, bottom ? p.height - 1 : 0);
  fillRect(at(p, right ? p.width : -p.border, bottom ? p.height : -p.border), p.stride, p.border, p.border, value);
}

// The samples a prediction at half-sample position pos reads along one direction: [first, end).
struct Span {
  int first, end;
};
Span readSpan(int pos, int size) { return {pos >> 1, ((pos + 2) >> 1) + size}; }

// A range of segment indices, empty when first > last.
struct SegmentRange {
  int first = 1 << 30, last = -1;
  void add(int from, int to) {
    first = std::min(first, from);
    last = std::max(last, to);
  }
};

// Adds the segments (of `length` samples) that the part of `span` inside 0..limit touches.
void addSegments(SegmentRange& range, Span span, int limit, int length) {
  const int first = std::max(span.first, 0), end = std::min(span.end, limit);
  if (end > first) range.add(first / length, (end - 1) / length);
}

}  // namespace

void clearEdgeFlags(EdgeFlags& flags) {
  std::fill(flags.top.begin(), flags.top.end(), uint8_t{0});
  std::fill(flags.bottom.begin(), flags.bottom.end(), uint8_t{0});
  std::fill(flags.left.begin(), flags.left.end(), uint8_t{0});
  std::fill(flags.right.begin(), flags.right.end(), uint8_t{0});
  std::fill(std::begin(flags.corners), std::end(flags.corners), uint8_t{0});
}

void emulateEdges(EdgeFlags& flags, const PlaneSet& reference, int width, int height, int lumaX, int lumaY, int chromaX,
                  int chromaY) {
  if (width < 1 || height < 1) return;
  const int chromaWidth = std::max(width / 2, 1), chromaHeight = std::max(height / 2, 1);
  const Span lx = readSpan(lumaX, 16), ly = readSpan(lumaY, 16);
  const Span cx = readSpan(chromaX, 8), cy = readSpan(chromaY, 8);
  const bool inside = lx.first >= 0 && ly.first >= 0 && lx.end <= width && ly.end <= height && cx.first >= 0 &&
                      cy.first >= 0 && cx.end <= chromaWidth && cy.end <= chromaHeight;
  if (inside) return;

  // Segments needed by either component; one segment index stands for the same area in every plane. Where
  // the two components need different segments of an edge, the range covering both is filled: filling a
  // segment that is not read costs a little time and changes nothing.
  SegmentRange left, right, top, bottom;
  bool corners[4] = {false, false, false, false};
  const auto mark = [&](Span sx, Span sy, int w, int h, int length) {
    if (sx.first < 0) addSegments(left, sy, h, length);
    if (sx.end > w) addSegments(right, sy, h, length);
    if (sy.first < 0) addSegments(top, sx, w, length);
    if (sy.end > h) addSegments(bottom, sx, w, length);
    corners[kTopLeft] |= sx.first < 0 && sy.first < 0;
    corners[kTopRight] |= sx.end > w && sy.first < 0;
    corners[kBottomLeft] |= sx.first < 0 && sy.end > h;
    corners[kBottomRight] |= sx.end > w && sy.end > h;
  };
  mark(lx, ly, width, height, 16);
  mark(cx, cy, chromaWidth, chromaHeight, 8);

  const PlaneGeometry planes[3] = {{reference.y, reference.lumaStride, width, height, 16},
                                   {reference.u, reference.chromaStride, chromaWidth, chromaHeight, 8},
                                   {reference.v, reference.chromaStride, chromaWidth, chromaHeight, 8}};
  const auto run = [&](std::vector<uint8_t>& done, const SegmentRange& needed, void (*pad)(const PlaneGeometry&, int)) {
    const int last = std::min(needed.last, static_cast<int>(done.size()) - 1);
    for (int s = needed.first; s <= last; ++s) {
      if (done[static_cast<std::size_t>(s)]) continue;
      done[static_cast<std::size_t>(s)] = 1;
      for (const PlaneGeometry& p : planes) pad(p, s);
    }
  };
  run(flags.left, left, padLeftSegment);
  run(flags.right, right, padRightSegment);
  run(flags.top, top, padTopSegment);
  run(flags.bottom, bottom, padBottomSegment);
  for (int c = 0; c < 4; ++c) {
    if (!corners[c] || flags.corners[c]) continue;
    flags.corners[c] = 1;
    for (const PlaneGeometry& p : planes) padCorner(p, static_cast<Corner>(c));
  }
}

}  // namespace nubra::c311
