#include "decoder/recon/picture_buffers.h"

#include "decoder/recon/layer_seams.h"

#include <cstdlib>
#include <cstring>

namespace nubra::recon {

namespace {

template <typename T>
T* allocArray(const DecoderInstance& instance, size_t count) {
  return static_cast<T*>(instanceAlloc(instance, count * sizeof(T)));
}

// Every map and plane that setupPictureBuffers allocates with the instance's allocator, in one list so that
// release and a failed set-up walk the same fields.
template <typename F>
void forEachMapPointer(DecoderCore& core, F&& f) {
  f(reinterpret_cast<void**>(&core.mbTypeMap.base));
  f(reinterpret_cast<void**>(&core.notCodedMap));
  f(reinterpret_cast<void**>(&core.quantiserMap.base));
  f(reinterpret_cast<void**>(&core.fieldPredictionMap.base));
  f(reinterpret_cast<void**>(&core.fieldRefMap));
  f(reinterpret_cast<void**>(&core.motionVectors));
  f(reinterpret_cast<void**>(&core.bottomFieldMotionVectors));
  f(reinterpret_cast<void**>(&core.lumaDcPlane.base));
  f(reinterpret_cast<void**>(&core.chromaDcPlanes[0].base));
  f(reinterpret_cast<void**>(&core.chromaDcPlanes[1].base));
  f(reinterpret_cast<void**>(&core.lumaAcLeftStore));
  f(reinterpret_cast<void**>(&core.lumaAcTopStore));
  f(reinterpret_cast<void**>(&core.chromaAcLeftStores[0]));
  f(reinterpret_cast<void**>(&core.chromaAcLeftStores[1]));
  f(reinterpret_cast<void**>(&core.chromaAcTopStores[0]));
  f(reinterpret_cast<void**>(&core.chromaAcTopStores[1]));
}

void freeMaps(DecoderInstance& instance) {
  forEachMapPointer(*instance.core, [&](void** p) {
    instanceFree(instance, *p);
    *p = nullptr;
  });
}

void freeBlocks(DecoderInstance& instance) {
  for (auto& raw : instance.raw) {
    instanceFree(instance, raw.y);
    raw = {};
  }
  instanceFree(instance, instance.postPicture.y);
  instance.postPicture = {};
  instance.bPicture = instance.forwardReference = instance.backwardReference = {};
}

// Allocates the maps; false when any allocation fails (the caller frees what was obtained).
bool allocMaps(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  const int cols = c.mapColumns, rows = c.mapRows;
  // Bordered macroblock maps: a column left and right, a row on top, and a spare row below for reads one row on.
  const int mbStride = cols + 2, mbRows = rows + 2;
  const size_t mbEntries = size_t(mbStride) * mbRows;
  c.mbTypeMap = {allocArray<int32_t>(instance, mbEntries), mbStride, mbRows};
  c.quantiserMap = {allocArray<int8_t>(instance, mbEntries), mbStride, mbRows};
  c.fieldPredictionMap = {allocArray<int32_t>(instance, mbEntries), mbStride, mbRows};
  c.notCodedMap = allocArray<int32_t>(instance, size_t(cols) * rows);
  c.fieldRefMap = allocArray<uint8_t>(instance, size_t(cols) * rows * 2);
  c.motionVectors = allocArray<MotionVector>(instance, mbEntries * 6);
  c.bottomFieldMotionVectors = allocArray<MotionVector>(instance, mbEntries * 6);
  // Prediction planes: one block of border top and left, a spare column right and a spare row below.
  const int lumaStride = 2 * cols + 2, lumaRows = 2 * rows + 2;
  const int chromaStride = cols + 2, chromaRows = rows + 2;
  c.lumaDcPlane = {allocArray<int32_t>(instance, size_t(lumaStride) * lumaRows), lumaStride, lumaRows};
  c.lumaAcLeftStore = allocArray<int32_t>(instance, size_t(lumaStride) * lumaRows * 7);
  c.lumaAcTopStore = allocArray<int32_t>(instance, size_t(lumaStride) * lumaRows * 7);
  for (int k = 0; k < 2; ++k) {
    c.chromaDcPlanes[k] = {allocArray<int32_t>(instance, size_t(chromaStride) * chromaRows), chromaStride, chromaRows};
    c.chromaAcLeftStores[k] = allocArray<int32_t>(instance, size_t(chromaStride) * chromaRows * 7);
    c.chromaAcTopStores[k] = allocArray<int32_t>(instance, size_t(chromaStride) * chromaRows * 7);
  }
  bool ok = true;
  forEachMapPointer(c, [&](void** p) { ok = ok && *p != nullptr; });
  return ok;
}

void fillInt32(int32_t* p, size_t n, int32_t value) {
  for (size_t i = 0; i < n; ++i) p[i] = value;
}

void initialiseMaps(DecoderCore& c) {
  const size_t mbEntries = size_t(c.mbTypeMap.stride) * c.mbTypeMap.rows;
  fillInt32(c.mbTypeMap.base, mbEntries, -1);
  fillInt32(c.notCodedMap, size_t(c.mapColumns) * c.mapRows, -1);
  std::memset(c.quantiserMap.base, 0, mbEntries);
  std::memset(c.fieldPredictionMap.base, 0, mbEntries * sizeof(int32_t));
  std::memset(c.fieldRefMap, 0, size_t(c.mapColumns) * c.mapRows * 2);
  std::memset(c.motionVectors, 0, mbEntries * 6 * sizeof(MotionVector));
  std::memset(c.bottomFieldMotionVectors, 0, mbEntries * 6 * sizeof(MotionVector));
  // Not available: the top row, the left border column, and every column right of the picture (the border, and
  // for widths that are a multiple of 16 also the spare inner column, which would otherwise stand in as a skipped
  // above-right neighbour of the last macroblock of a row).
  for (int x = 0; x < c.mbTypeMap.stride; ++x) c.mbTypeMap.base[x] = -2;
  for (int y = 0; y < c.mbTypeMap.rows; ++y) {
    c.mbTypeMap.base[y * c.mbTypeMap.stride] = -2;
    for (int x = c.mbWidth + 1; x < c.mbTypeMap.stride; ++x) c.mbTypeMap.base[y * c.mbTypeMap.stride + x] = -2;
  }
  // DC planes hold 1024 in the border, AC stores 0 (everything else starts at 0 too).
  auto initDc = [](MacroblockMap<int32_t>& plane) {
    std::memset(plane.base, 0, size_t(plane.stride) * plane.rows * sizeof(int32_t));
    for (int x = 0; x < plane.stride; ++x) plane.base[x] = 1024;
    for (int y = 0; y < plane.rows; ++y) plane.base[y * plane.stride] = 1024;
  };
  initDc(c.lumaDcPlane);
  initDc(c.chromaDcPlanes[0]);
  initDc(c.chromaDcPlanes[1]);
  const size_t lumaAc = size_t(c.lumaDcPlane.stride) * c.lumaDcPlane.rows * 7;
  const size_t chromaAc = size_t(c.chromaDcPlanes[0].stride) * c.chromaDcPlanes[0].rows * 7;
  std::memset(c.lumaAcLeftStore, 0, lumaAc * sizeof(int32_t));
  std::memset(c.lumaAcTopStore, 0, lumaAc * sizeof(int32_t));
  for (int k = 0; k < 2; ++k) {
    std::memset(c.chromaAcLeftStores[k], 0, chromaAc * sizeof(int32_t));
    std::memset(c.chromaAcTopStores[k], 0, chromaAc * sizeof(int32_t));
  }
}

PicturePlanes visibleOrigin(const PicturePlanes& raw, const DecoderCore& c) {
  return {raw.y + 16 * c.lumaStride + 16, raw.u + 8 * c.chromaStride + 8, raw.v + 8 * c.chromaStride + 8};
}

}  // namespace

bool allocDeringMaps(DeringMaps& maps, int width, int height) {
  maps = {};
  maps.lumaBlocksX = (width + 15) / 8;
  maps.lumaBlocksY = (height + 15) / 8;
  maps.chromaBlocksX = (width + 15) / 16;
  maps.chromaBlocksY = (height + 15) / 16;
  const size_t luma = size_t(maps.lumaBlocksX) * maps.lumaBlocksY;
  const size_t chroma = size_t(maps.chromaBlocksX) * maps.chromaBlocksY;
  bool ok = true;
  for (int set = 0; set < 2; ++set) {
    int32_t** arrays = set == 0 ? maps.activity : maps.activitySecond;
    arrays[0] = static_cast<int32_t*>(std::calloc(1, luma * 4 + 16));
    arrays[1] = static_cast<int32_t*>(std::calloc(1, chroma * 4 + 16));
    arrays[2] = static_cast<int32_t*>(std::calloc(1, chroma * 4 + 16));
    ok = ok && arrays[0] && arrays[1] && arrays[2];
  }
  maps.flagsCurrent = static_cast<uint8_t*>(std::calloc(1, luma + 16));
  maps.flagsPrevious = static_cast<uint8_t*>(std::calloc(1, luma + 16));
  ok = ok && maps.flagsCurrent && maps.flagsPrevious;
  if (!ok) freeDeringMaps(maps);
  return ok;
}

void freeDeringMaps(DeringMaps& maps) {
  for (int k = 0; k < 3; ++k) {
    std::free(maps.activity[k]);
    std::free(maps.activitySecond[k]);
  }
  std::free(maps.flagsCurrent);
  std::free(maps.flagsPrevious);
  maps = {};
}

int setupPictureBuffers(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  const int w = c.width, h = c.height;
  c.mbWidth = (w + 15) / 16;
  c.mbHeight = (h + 15) / 16;
  c.mbCount = c.mbWidth * c.mbHeight;
  c.mbNumberBits = bitstream::ceilLog2(uint32_t(c.mbCount));
  c.lumaStride = (c.mbWidth + 2) * 16;
  c.lumaHeight = (c.mbHeight + 2) * 16;
  c.chromaStride = c.lumaStride / 2;
  c.chromaHeight = c.lumaHeight / 2;
  const bool exactMc = c.encoderVersion >= 1 && c.encoderVersion <= 499 && c.encoderVersion != 311;
  c.mcWidth = exactMc ? w : 16 * c.mbWidth;
  c.mcHeight = exactMc ? h : 16 * c.mbHeight;
  c.pictureCounter = 0;
  c.mapColumns = w / 16 + 1;
  c.mapRows = h / 16 + 1;

  const size_t lumaBytes = size_t(c.lumaStride) * c.lumaHeight;
  const size_t chromaBytes = size_t(c.chromaStride) * c.chromaHeight;
  const size_t blockBytes = lumaBytes + 2 * chromaBytes;
  uint8_t* blocks[4] = {};
  bool ok = true;
  for (auto& block : blocks) {
    block = static_cast<uint8_t*>(instanceAlloc(instance, blockBytes));
    ok = ok && block;
  }
  for (int k = 0; k < 3; ++k) {
    instance.raw[k] = {blocks[k], blocks[k] ? blocks[k] + lumaBytes : nullptr,
                       blocks[k] ? blocks[k] + lumaBytes + chromaBytes : nullptr};
  }
  instance.postPicture = {blocks[3], blocks[3] ? blocks[3] + lumaBytes : nullptr,
                          blocks[3] ? blocks[3] + lumaBytes + chromaBytes : nullptr};
  instance.postPictureBytes = blockBytes;
  instance.postPictureZeroed = 0;
  if (ok) {
    // Zeroed so that a picture shown before anything was decoded into it is defined. The post-processing picture
    // is zeroed by its layer when first used: most streams are never post-processed, and then its memory is never
    // touched.
    for (int k = 0; k < 3; ++k) std::memset(blocks[k], 0, blockBytes);
    ok = allocDeringMaps(c.deringMaps, w, h);
  }
  if (ok && !allocMaps(instance)) ok = false;
  if (!ok) {
    freeMaps(instance);
    freeDeringMaps(c.deringMaps);
    freeBlocks(instance);
    instance.buffersExist = 0;
    return DEC_OUT_OF_MEMORY;
  }
  initialiseMaps(c);
  instance.bPicture = visibleOrigin(instance.raw[0], c);
  instance.forwardReference = visibleOrigin(instance.raw[1], c);
  instance.backwardReference = visibleOrigin(instance.raw[2], c);
  instance.buffersExist = 1;
  instance.bufferWidth = w;
  instance.bufferHeight = h;
  pictureBuffersCreated(instance);
  return DEC_OK;
}

int releasePictureBuffers(DecoderInstance& instance) {
  if (!instance.backwardReference.y) return DEC_BAD_ARGUMENT;
  freeDeringMaps(instance.core->deringMaps);
  freeBlocks(instance);
  freeMaps(instance);
  instance.buffersExist = 0;
  return DEC_OK;
}

int ensurePictureBuffers(DecoderInstance& instance, int width, int height) {
  if (width < 0 || height < 0 || width > kMaxPictureSide || height > kMaxPictureSide) return DEC_BAD_FORMAT;
  DecoderCore& c = *instance.core;
  if (instance.buffersExist) {
    if (instance.bufferWidth == width && instance.bufferHeight == height) {
      c.width = width;
      c.height = height;
      return DEC_OK;
    }
    releasePictureBuffers(instance);
  }
  c.width = width;
  c.height = height;
  // A size for which the allocator refuses the buffers is a size the decoder cannot take.
  return setupPictureBuffers(instance) == DEC_OK ? DEC_OK : DEC_BAD_FORMAT;
}

namespace {

void padPlane(uint8_t* plane, int w, int h, int stride, int b) {
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = plane + ptrdiff_t(y) * stride;
    std::memset(row - b, row[0], size_t(b));
    std::memset(row + w, row[w - 1], size_t(b));
  }
  // Whole padded rows (with the left and right borders, which fills the corners with the corner samples).
  const uint8_t* first = plane - b;
  const uint8_t* last = plane + ptrdiff_t(h - 1) * stride - b;
  for (int k = 1; k <= b; ++k) {
    std::memcpy(plane - ptrdiff_t(k) * stride - b, first, size_t(w + 2 * b));
    std::memcpy(plane + ptrdiff_t(h - 1 + k) * stride - b, last, size_t(w + 2 * b));
  }
}

int roundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

void padPictureRounded(uint8_t* plane, int width, int height, int stride, int border) {
  padPlane(plane, roundUp(width, border), roundUp(height, border), stride, border);
}

void padPictureExact(uint8_t* plane, int width, int height, int stride, int border) {
  padPlane(plane, width, height, stride, border);
}

void padReferencePicture(DecoderInstance& instance, const PicturePlanes& picture) {
  const DecoderCore& c = *instance.core;
  const bool rounded = c.encoderVersion == 0 || c.encoderVersion == 311 || c.encoderVersion >= 500;
  auto pad = rounded ? padPictureRounded : padPictureExact;
  pad(picture.y, c.width, c.height, c.lumaStride, 16);
  pad(picture.u, c.width / 2, c.height / 2, c.chromaStride, 8);
  pad(picture.v, c.width / 2, c.height / 2, c.chromaStride, 8);
}

void markPacketStart(DecoderCore& core, int n) {
  if (core.mbWidth <= 0 || !core.mbTypeMap.base) return;
  const int row = n / core.mbWidth, column = n % core.mbWidth;
  if (row > 0) {
    for (int x = -1; x < core.mbWidth; ++x) core.mbTypeMap.at(x, row - 1) = -2;
  }
  if (column > 0) {
    for (int x = -1; x < column; ++x) core.mbTypeMap.at(x, row) = -2;
  }
  core.packetBoundary = 1;
}

}  // namespace nubra::recon
