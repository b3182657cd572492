#include "decoder/recon/bvop_prediction.h"

#include <cstring>

namespace nubra::recon {

namespace {

constexpr int kBuffer = BPredictionBuffers::kStride;

std::int16_t cut16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

int halfStep(int v) { return chromaFromHalfSample(v); }

// Chroma component of a frame vector in the forward and backward modes.
int frameChroma(int v, bool quarterSample) { return quarterSample ? chromaFromQuarterSample(v) : halfStep(v); }

// Where one direction of a prediction goes: the output picture (equal strides) or a buffer set.
struct Target {
  PlaneSet planes;
  int stride;
};

Target outputTarget(const BPredictionContext& c) { return {c.pictures.output, c.pictures.lumaStride}; }
Target forwardBuffers(const BPredictionContext& c) {
  return {{c.buffers->forwardY, c.buffers->forwardU, c.buffers->forwardV}, kBuffer};
}
Target backwardBuffers(const BPredictionContext& c) {
  return {{c.buffers->backwardY, c.buffers->backwardU, c.buffers->backwardV}, kBuffer};
}

// How one direction of a prediction is written: stored, or averaged into what the other direction stored.
struct Sink {
  bool average;
  Target to;
};

Sink storeInto(const Target& to) { return {false, to}; }
Sink averageIntoOutput(const BPredictionContext& c) { return {true, outputTarget(c)}; }

// A bidirectional frame prediction can write its first direction into the output and average the second in, when
// the VOP has the averaging operations; the prediction buffers are then not needed. (Field predictions and those
// with reference use off take the buffers.)
bool averagesInOutput(const BPredictionContext& c, const BMacroblockMotion& m) {
  return !m.fieldPrediction && c.settings->referenceEnabled && c.ops.luma16Average;
}

// One direction of the forward, backward and interpolated modes.
void predictOneDirection(const BPredictionContext& c, const PlaneSet& ref, const Sink& sink, Vector frame, Vector top,
                         Vector bottom, int topSelect, int bottomSelect, bool field) {
  const McSettings& s = *c.settings;
  const Target& to = sink.to;
  const int x = 16 * c.mbX, y = 16 * c.mbY;
  const int lumaStride = c.pictures.lumaStride, chromaStride = lumaStride / 2;
  const int toChroma = to.stride == lumaStride ? chromaStride : to.stride;
  if (field) {
    predictFieldLuma(s, c.ops, ref.y, lumaStride, to.planes.y, to.stride, topSelect, bottomSelect, top, bottom, x, y);
    predictFieldChroma(s, c.ops, ref, chromaStride, to.planes, toChroma, topSelect, bottomSelect,
                       chromaFieldVector(top, s.quarterSample), chromaFieldVector(bottom, s.quarterSample), x / 2,
                       y / 2);
    return;
  }
  predictLuma<16>(s, c.ops, sink.average, ref.y, to.planes.y, lumaStride, to.stride, x, y, frame);
  predictChroma8Pair(s, c.ops, sink.average, ref.u, ref.v, to.planes.u, to.planes.v, chromaStride, toChroma, x / 2,
                     y / 2, frameChroma(frame.x, s.quarterSample), frameChroma(frame.y, s.quarterSample));
}

void averageOrGrey(const BPredictionContext& c) {
  if (c.settings->referenceEnabled) {
    averageMacroblock(c);
  } else {
    fillMacroblockGrey(c);
  }
}

// TRB * v / TRD, truncating. v is a 16-bit component, so with |TRB| < 2^16 the product fits 32 bits and the
// division takes the much cheaper 32-bit form; wider distances keep 64 bits.
std::int16_t scaled(int trb, int trd, int v) {
  if (trd == 0 || v == 0) return 0;
  if (trb > -65536 && trb < 65536) return cut16(trb * v / trd);
  return cut16(std::int64_t{trb} * v / trd);
}

bool sameVectors(const Vector (&v)[4]) {
  auto same = [](Vector a, Vector b) { return a.x == b.x && a.y == b.y; };
  return same(v[0], v[1]) && same(v[0], v[2]) && same(v[0], v[3]);
}

// The four 8x8 luma blocks of a direct macroblock. When the co-located macroblock had one vector, the four block
// vectors are alike; with half-sample vectors that no clamp moves, one 16x16 prediction gives the same samples in
// a quarter of the calls.
void predictDirectLuma(const BPredictionContext& c, const std::uint8_t* ref, const Sink& sink, const Vector (&v)[4],
                       bool oneVector) {
  const McSettings& s = *c.settings;
  const int x = 16 * c.mbX, y = 16 * c.mbY, lumaStride = c.pictures.lumaStride;
  std::uint8_t* luma = sink.to.planes.y;
  if (oneVector && !s.quarterSample && halfPelLumaBlocksUnclamped(s, x, y, v[0])) {
    predictLuma<16>(s, c.ops, sink.average, ref, luma, lumaStride, sink.to.stride, x, y, v[0]);
    return;
  }
  const bool intoOutput = sink.to.stride == lumaStride;
  for (int b = 0; b < 4; ++b) {
    const int bx = 8 * (b & 1), by = 8 * (b >> 1);
    // The output is addressed by the block's position, a buffer by the block's own first sample.
    std::uint8_t* block = intoOutput ? luma : luma + by * kBuffer + bx;
    predictLuma<8>(s, c.ops, sink.average, ref, block, lumaStride, sink.to.stride, x + bx, y + by, v[b]);
  }
}

}  // namespace

int fieldDistanceAdjust(int field, int select, int topFieldFirst) {
  if (select == field) return 0;
  return field == topFieldFirst ? 1 : -1;
}

void directVectors(Vector colocated, Vector delta, int trb, int trd, Vector& forward, Vector& backward) {
  auto one = [&](std::int16_t col, std::int16_t mvd, std::int16_t& f, std::int16_t& b) {
    f = cut16(scaled(trb, trd, col) + mvd);
    b = mvd == 0 ? scaled(trb - trd, trd, col) : cut16(f - col);
  };
  one(colocated.x, delta.x, forward.x, backward.x);
  one(colocated.y, delta.y, forward.y, backward.y);
}

namespace {

// The four block vectors of a frame direct-mode macroblock in each direction, derived once where the co-located
// macroblock has one vector for all four blocks (then true).
bool frameDirectVectors(const DirectModeInput& d, Vector delta, Vector (&forward)[4], Vector (&backward)[4]) {
  const bool oneVector = sameVectors(d.colocated);
  directVectors(d.colocated[0], delta, d.trb, d.trd, forward[0], backward[0]);
  for (int b = 1; b < 4; ++b) {
    if (oneVector) {
      forward[b] = forward[0];
      backward[b] = backward[0];
    } else {
      directVectors(d.colocated[b], delta, d.trb, d.trd, forward[b], backward[b]);
    }
  }
  return oneVector;
}

}  // namespace

void fieldDirectVectors(Vector colocated, Vector delta, int trb, int trd, Vector& forward, Vector& backward) {
  const Vector colocatedRows{colocated.x, cut16(colocated.y >> 1)};
  directVectors(colocatedRows, delta, trb, trd, forward, backward);
  forward.y = cut16(2 * forward.y);
  backward.y = cut16(2 * backward.y);
}

void predictForward(const BPredictionContext& c, const BMacroblockMotion& m) {
  predictOneDirection(c, c.pictures.forward, storeInto(outputTarget(c)), m.forward, m.forwardTop, m.forwardBottom,
                      m.forwardTopSelect, m.forwardBottomSelect, m.fieldPrediction);
}

void predictBackward(const BPredictionContext& c, const BMacroblockMotion& m) {
  predictOneDirection(c, c.pictures.backward, storeInto(outputTarget(c)), m.backward, m.backwardTop, m.backwardBottom,
                      m.backwardTopSelect, m.backwardBottomSelect, m.fieldPrediction);
}

void predictInterpolated(const BPredictionContext& c, const BMacroblockMotion& m) {
  const bool inOutput = averagesInOutput(c, m);
  predictOneDirection(c, c.pictures.forward, storeInto(inOutput ? outputTarget(c) : forwardBuffers(c)), m.forward,
                      m.forwardTop, m.forwardBottom, m.forwardTopSelect, m.forwardBottomSelect, m.fieldPrediction);
  predictOneDirection(c, c.pictures.backward, inOutput ? averageIntoOutput(c) : storeInto(backwardBuffers(c)),
                      m.backward, m.backwardTop, m.backwardBottom, m.backwardTopSelect, m.backwardBottomSelect,
                      m.fieldPrediction);
  if (!inOutput) averageOrGrey(c);
}

void predictDirect(const BPredictionContext& c, const BMacroblockMotion& m, const DirectModeInput& d) {
  const McSettings& s = *c.settings;
  const int x = 16 * c.mbX, y = 16 * c.mbY;
  const int lumaStride = c.pictures.lumaStride, chromaStride = lumaStride / 2;
  const Target fwd = forwardBuffers(c), bwd = backwardBuffers(c);
  if (m.fieldPrediction) {
    const int adjustTop = fieldDistanceAdjust(0, m.forwardTopSelect, d.topFieldFirst);
    const int adjustBottom = fieldDistanceAdjust(1, m.forwardBottomSelect, d.topFieldFirst);
    Vector ft, fb, bt, bb;
    fieldDirectVectors(d.colocatedTop, m.forward, d.trbField + adjustTop, d.trdField + adjustTop, ft, bt);
    fieldDirectVectors(d.colocatedBottom, m.forward, d.trbField + adjustBottom, d.trdField + adjustBottom, fb, bb);
    predictFieldLuma(s, c.ops, c.pictures.forward.y, lumaStride, fwd.planes.y, kBuffer, m.forwardTopSelect,
                     m.forwardBottomSelect, ft, fb, x, y);
    predictFieldLuma(s, c.ops, c.pictures.backward.y, lumaStride, bwd.planes.y, kBuffer, m.backwardTopSelect,
                     m.backwardBottomSelect, bt, bb, x, y);
    predictFieldChroma(s, c.ops, c.pictures.backward, chromaStride, bwd.planes, kBuffer, m.backwardTopSelect,
                       m.backwardBottomSelect, chromaFieldVector(bt, s.quarterSample),
                       chromaFieldVector(bb, s.quarterSample), x / 2, y / 2);
    predictFieldChroma(s, c.ops, c.pictures.forward, chromaStride, fwd.planes, kBuffer, m.forwardTopSelect,
                       m.forwardBottomSelect, chromaFieldVector(ft, s.quarterSample),
                       chromaFieldVector(fb, s.quarterSample), x / 2, y / 2);
    averageOrGrey(c);
    return;
  }
  Vector forward[4], backward[4];
  const bool oneColocatedVector = frameDirectVectors(d, m.forward, forward, backward);
  const bool inOutput = averagesInOutput(c, m);
  const Sink first = storeInto(inOutput ? outputTarget(c) : fwd);
  const Sink second = inOutput ? averageIntoOutput(c) : storeInto(bwd);
  predictDirectLuma(c, c.pictures.forward.y, first, forward, oneColocatedVector);
  predictDirectLuma(c, c.pictures.backward.y, second, backward, oneColocatedVector);
  // The chroma vectors from the sums of the four block vectors, quarter-sample components halved toward zero to
  // half-sample luma units first.
  auto luma = [&](int v) { return s.quarterSample ? v / 2 : v; };
  int sumFx = 0, sumFy = 0, sumBx = 0, sumBy = 0;
  for (int b = 0; b < 4; ++b) {
    sumFx += luma(forward[b].x);
    sumFy += luma(forward[b].y);
    sumBx += luma(backward[b].x);
    sumBy += luma(backward[b].y);
  }
  const int toChroma = inOutput ? chromaStride : kBuffer;
  predictChroma8Pair(s, c.ops, first.average, c.pictures.forward.u, c.pictures.forward.v, first.to.planes.u,
                     first.to.planes.v, chromaStride, toChroma, x / 2, y / 2, chromaFromSum(sumFx),
                     chromaFromSum(sumFy));
  predictChroma8Pair(s, c.ops, second.average, c.pictures.backward.u, c.pictures.backward.v, second.to.planes.u,
                     second.to.planes.v, chromaStride, toChroma, x / 2, y / 2, chromaFromSum(sumBx),
                     chromaFromSum(sumBy));
  if (!inOutput) averageOrGrey(c);
}

void averageMacroblock(const BPredictionContext& c) {
  const int lumaStride = c.pictures.lumaStride, chromaStride = lumaStride / 2;
  const BPredictionBuffers& b = *c.buffers;
  const dsp::AverageKernels& k = c.settings->kernels->average;
  k.two16[0](b.forwardY, b.backwardY, kBuffer, c.pictures.output.y + 16 * c.mbY * lumaStride + 16 * c.mbX, lumaStride,
             16);
  k.two8[0](b.forwardU, b.backwardU, kBuffer, c.pictures.output.u + 8 * c.mbY * chromaStride + 8 * c.mbX, chromaStride,
            8);
  k.two8[0](b.forwardV, b.backwardV, kBuffer, c.pictures.output.v + 8 * c.mbY * chromaStride + 8 * c.mbX, chromaStride,
            8);
}

void fillMacroblockGrey(const BPredictionContext& c) {
  const int lumaStride = c.pictures.lumaStride, chromaStride = lumaStride / 2;
  auto grey = [](std::uint8_t* out, int stride, int size) {
    for (int row = 0; row < size; ++row) std::memset(out + row * stride, 128, static_cast<std::size_t>(size));
  };
  grey(c.pictures.output.y + 16 * c.mbY * lumaStride + 16 * c.mbX, lumaStride, 16);
  grey(c.pictures.output.u + 8 * c.mbY * chromaStride + 8 * c.mbX, chromaStride, 8);
  grey(c.pictures.output.v + 8 * c.mbY * chromaStride + 8 * c.mbX, chromaStride, 8);
}

namespace {

// ---- frame macroblocks with half-sample vectors ------------------------------------------------------------------
// The common case (no field prediction, reference use on, half-sample vectors and the averaging kernels) goes
// straight to the kernels: the first direction stores its prediction into the output macroblock, the second
// averages its own in, with the clamps and kernel choices of the half-pel operations (mcHalfPel16, mcHalfPel8 and
// their averaging forms) made here.

bool predictsFramesInLine(const BPredictionContext& c, const BMacroblockMotion& m) {
  return !m.fieldPrediction && c.settings->referenceEnabled && c.ops.kind == McKind::HalfPel && c.ops.luma16Average;
}

// The output macroblock and where the predictions read.
struct FrameMacroblock {
  const McSettings& s;
  int x, y;  // luma position; chroma at (x / 2, y / 2)
  int lumaStride, chromaStride;
  std::uint8_t *outY, *outU, *outV;
};

FrameMacroblock frameMacroblock(const BPredictionContext& c) {
  const int x = 16 * c.mbX, y = 16 * c.mbY, lumaStride = c.pictures.lumaStride, chromaStride = lumaStride / 2;
  const PlaneSet& out = c.pictures.output;
  return {*c.settings,
          x,
          y,
          lumaStride,
          chromaStride,
          out.y + y * lumaStride + x,
          out.u + (y / 2) * chromaStride + x / 2,
          out.v + (y / 2) * chromaStride + x / 2};
}

const dsp::HalfPelFn (&lumaSet16(const McSettings& s, bool average))[4] {
  return average ? s.kernels->halfpel.average16x16 : s.kernels->halfpel.block16x16[s.roundingType];
}
const dsp::HalfPelFn (&set8(const McSettings& s, bool average))[4] {
  return average ? s.kernels->halfpel.average8x8 : s.kernels->halfpel.block8x8[s.roundingType];
}

// The 16x16 luma block with vector v (X clamped to -32..2W, Y to -32..2H, in half samples).
void lumaBlock16(const FrameMacroblock& f, const std::uint8_t* ref, Vector v, bool average) {
  const int X = detail::clampTo(2 * f.x + v.x, -32, 2 * f.s.mcWidth);
  const int Y = detail::clampTo(2 * f.y + v.y, -32, 2 * f.s.mcHeight);
  detail::halfPelAt(lumaSet16(f.s, average), ref, f.outY, f.lumaStride, f.lumaStride, X, Y);
}

// The four 8x8 luma blocks with their vectors.
void lumaBlocks8(const FrameMacroblock& f, const std::uint8_t* ref, const Vector (&v)[4], bool average) {
  const auto& set = set8(f.s, average);
  for (int b = 0; b < 4; ++b) {
    const int bx = 8 * (b & 1), by = 8 * (b >> 1);
    const int X = detail::clampTo(2 * (f.x + bx) + v[b].x, -32, 2 * f.s.mcWidth);
    const int Y = detail::clampTo(2 * (f.y + by) + v[b].y, -32, 2 * f.s.mcHeight);
    detail::halfPelAt(set, ref, f.outY + by * f.lumaStride + bx, f.lumaStride, f.lumaStride, X, Y);
  }
}

// The U and V blocks with chroma vector (cx, cy) (X clamped to -16..W, Y to -16..H).
void chromaBlocks(const FrameMacroblock& f, const PlaneSet& ref, int cx, int cy, bool average) {
  const int X = detail::clampTo(f.x + cx, -16, f.s.mcWidth), Y = detail::clampTo(f.y + cy, -16, f.s.mcHeight);
  const dsp::HalfPelFn kernel = set8(f.s, average)[(X & 1) + 2 * (Y & 1)];
  const std::ptrdiff_t offset = std::ptrdiff_t(Y >> 1) * f.chromaStride + (X >> 1);
  kernel(ref.u + offset, f.outU, f.chromaStride, f.chromaStride);
  kernel(ref.v + offset, f.outV, f.chromaStride, f.chromaStride);
}

// One direction of the forward, backward and interpolated modes.
void frameDirection(const FrameMacroblock& f, const PlaneSet& ref, Vector v, bool average) {
  lumaBlock16(f, ref.y, v, average);
  chromaBlocks(f, ref, chromaFromHalfSample(v.x), chromaFromHalfSample(v.y), average);
}

// One direction of direct mode: one 16x16 block where the four block vectors are alike and no clamp tells the
// blocks apart, else four; chroma from the sum of the four.
void directDirection(const FrameMacroblock& f, const PlaneSet& ref, const Vector (&v)[4], bool oneVector,
                     bool average) {
  int sx, sy;
  if (oneVector) {
    if (halfPelLumaBlocksUnclamped(f.s, f.x, f.y, v[0])) {
      detail::halfPelAt(lumaSet16(f.s, average), ref.y, f.outY, f.lumaStride, f.lumaStride, 2 * f.x + v[0].x,
                        2 * f.y + v[0].y);
    } else {
      lumaBlocks8(f, ref.y, v, average);
    }
    sx = 4 * v[0].x;
    sy = 4 * v[0].y;
  } else {
    lumaBlocks8(f, ref.y, v, average);
    sx = v[0].x + v[1].x + v[2].x + v[3].x;
    sy = v[0].y + v[1].y + v[2].y + v[3].y;
  }
  chromaBlocks(f, ref, chromaFromSum(sx), chromaFromSum(sy), average);
}

void predictFrameInLine(const BPredictionContext& c, int type, const BMacroblockMotion& m, const DirectModeInput& d) {
  const FrameMacroblock f = frameMacroblock(c);
  const PlaneSet &forward = c.pictures.forward, &backward = c.pictures.backward;
  switch (type) {
    case 0: {
      Vector fv[4], bv[4];
      const bool oneVector = frameDirectVectors(d, m.forward, fv, bv);
      directDirection(f, forward, fv, oneVector, false);
      directDirection(f, backward, bv, oneVector, true);
      break;
    }
    case 1:
      frameDirection(f, forward, m.forward, false);
      frameDirection(f, backward, m.backward, true);
      break;
    case 2:
      frameDirection(f, backward, m.backward, false);
      break;
    case 3:
      frameDirection(f, forward, m.forward, false);
      break;
    default:
      break;  // no prediction: the output keeps what it held
  }
}

}  // namespace

void predictMacroblockB(const BPredictionContext& c, int type, const BMacroblockMotion& m, const DirectModeInput& d) {
  prefetchAhead(*c.settings, {&c.pictures.forward, &c.pictures.backward, &c.pictures.output}, c.pictures.lumaStride,
                c.mbX, c.mbY);
  if (predictsFramesInLine(c, m)) {
    predictFrameInLine(c, type, m, d);
    return;
  }
  switch (type) {
    case 0:
      predictDirect(c, m, d);
      break;
    case 1:
      predictInterpolated(c, m);
      break;
    case 2:
      predictBackward(c, m);
      break;
    case 3:
      predictForward(c, m);
      break;
    default:
      break;  // no prediction: the output keeps what it held
  }
}

}  // namespace nubra::recon
