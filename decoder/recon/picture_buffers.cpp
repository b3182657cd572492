/*
 * Owns the memory of a decoder instance that depends on the picture size: picture blocks,
 * macroblock maps and deringing maps, all made together or not at all. ensurePictureBuffers is the
 * way in; it keeps the buffers for an unchanged size and otherwise releases them and sets up new
 * ones. Picture blocks start undefined and are zeroed later, either whole by definePicture or
 * piecewise, by startClearingTarget, clearMacroblockArea per macroblock and finishClearingTarget.
 * The rest pads reference pictures beyond their edges and closes off prediction across packet
 * starts.
 */
#include "decoder/recon/picture_buffers.h"

#include "decoder/recon/layer_seams.h"

#include <cstdlib>
#include <cstring>

namespace nubra::recon {

namespace {

// The maps and planes of one picture size live in one block (core.mapsBlock): one allocation to make, to fail
// and to free, and on large pictures a block large enough for the default allocator's large pages.
class MapsLayout {
 public:
  // Reserves count elements of T, 64-byte aligned, and returns their offset in the block.
  template <typename T>
  size_t reserve(size_t count) {
    // The size is rounded up to whole 64-byte units, so 100 bytes take 128. The alignment is
    // relative to the start of the block.
    const size_t offset = bytes_;
    bytes_ += (count * sizeof(T) + 63) / 64 * 64;
    return offset;
  }
  size_t bytes() const { return bytes_; }

 private:
  size_t bytes_ = 0;
};

// Only mapsBlock owns memory; the other pointers lead into it and are cleared with it, so that
// none is left dangling. markPacketStart relies on the null base to see that there are no maps.
void freeMaps(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  instanceFree(instance, c.mapsBlock);
  c.mapsBlock = nullptr;
  c.mbTypeMap.base = nullptr;
  c.quantiserMap.base = nullptr;
  c.fieldPredictionMap.base = nullptr;
  c.notCodedMap = nullptr;
  c.macroblocksCleared = nullptr;
  c.fieldRefMap = nullptr;
  c.motionVectors = c.bottomFieldMotionVectors = nullptr;
  c.lumaPredictors.base = c.chromaPredictors[0].base = c.chromaPredictors[1].base = nullptr;
}

// Each picture is a single allocation that starts at its y plane, so freeing y releases u and v as
// well.
void freeBlocks(DecoderInstance& instance) {
  for (auto& raw : instance.raw) {
    instanceFree(instance, raw.y);
    raw = {};
  }
  instanceFree(instance, instance.postPicture.y);
  instance.postPicture = {};
  // These are views into the raw blocks. The emptied backwardReference also tells
  // releasePictureBuffers that nothing is left to release.
  instance.bPicture = instance.forwardReference = instance.backwardReference = {};
}

// Allocates the maps; false when memory is short.
bool allocMaps(DecoderInstance& instance) {
  DecoderCore& c = *instance.core;
  // A 720x576 picture has 46 columns and 37 rows here, which makes the macroblock maps 48x39, the
  // luma predictors 94x76 and the chroma predictors 48x39.
  const int cols = c.mapColumns, rows = c.mapRows;
  // Bordered macroblock maps: a column left and right, a row on top, and a spare row below for reads one row on.
  const int mbStride = cols + 2, mbRows = rows + 2;
  // The cast comes first so that the product is formed in size_t and not in int.
  const size_t mbEntries = size_t(mbStride) * mbRows;
  // Intra predictors: one block of border top and left, a spare column right and a spare row below.
  const int lumaStride = 2 * cols + 2, lumaRows = 2 * rows + 2;
  const int chromaStride = cols + 2, chromaRows = rows + 2;
  MapsLayout layout;
  // The offsets are collected first, because the block can be allocated only when the total is
  // known; pointers are formed from them afterwards.
  const size_t mbType = layout.reserve<int32_t>(mbEntries);
  const size_t quantiser = layout.reserve<int8_t>(mbEntries);
  const size_t fieldPrediction = layout.reserve<int32_t>(mbEntries);
  // This map and the next two have no border: they are sized for the macroblocks alone, the last
  // with two bytes for each.
  const size_t notCoded = layout.reserve<int32_t>(size_t(cols) * rows);
  const size_t cleared = layout.reserve<uint8_t>(size_t(cols) * rows);
  const size_t fieldRef = layout.reserve<uint8_t>(size_t(cols) * rows * 2);
  const size_t vectors = layout.reserve<MotionVector>(mbEntries * 6);
  const size_t bottomVectors = layout.reserve<MotionVector>(mbEntries * 6);
  const size_t lumaPredictors = layout.reserve<BlockPredictors>(size_t(lumaStride) * lumaRows);
  size_t chromaPredictors[2];
  for (auto& offset : chromaPredictors) offset = layout.reserve<BlockPredictors>(size_t(chromaStride) * chromaRows);
  auto* block = static_cast<uint8_t*>(instanceAlloc(instance, layout.bytes()));
  if (!block) return false;
  // The core is changed only once the allocation has succeeded.
  c.mapsBlock = block;
  c.mbTypeMap = {reinterpret_cast<int32_t*>(block + mbType), mbStride, mbRows};
  c.quantiserMap = {reinterpret_cast<int8_t*>(block + quantiser), mbStride, mbRows};
  c.fieldPredictionMap = {reinterpret_cast<int32_t*>(block + fieldPrediction), mbStride, mbRows};
  c.notCodedMap = reinterpret_cast<int32_t*>(block + notCoded);
  c.macroblocksCleared = block + cleared;
  c.fieldRefMap = block + fieldRef;
  c.motionVectors = reinterpret_cast<MotionVector*>(block + vectors);
  c.bottomFieldMotionVectors = reinterpret_cast<MotionVector*>(block + bottomVectors);
  c.lumaPredictors = {reinterpret_cast<BlockPredictors*>(block + lumaPredictors), lumaStride, lumaRows};
  for (int k = 0; k < 2; ++k) {
    c.chromaPredictors[k] = {reinterpret_cast<BlockPredictors*>(block + chromaPredictors[k]), chromaStride,
                             chromaRows};
  }
  return true;
}

void fillInt32(int32_t* p, size_t n, int32_t value) {
  for (size_t i = 0; i < n; ++i) p[i] = value;
}

// The order matters: the whole type map first becomes -1, then the unavailable edges are
// overwritten with -2. macroblocksCleared is left out, since startClearingTarget resets it for
// each target.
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
    // Column 0 is the border, so mbWidth + 1 is the first column right of the picture. At width
    // 720 there are 45 macroblocks and a stride of 48, and columns 46 and 47 are marked.
    for (int x = c.mbWidth + 1; x < c.mbTypeMap.stride; ++x) c.mbTypeMap.base[y * c.mbTypeMap.stride + x] = -2;
  }
  // The predictors' border holds DC 1024 and no coefficients (everything else starts at 0 too).
  auto initPredictors = [](MacroblockMap<BlockPredictors>& plane) {
    std::memset(plane.base, 0, size_t(plane.stride) * plane.rows * sizeof(BlockPredictors));
    for (int x = 0; x < plane.stride; ++x) plane.base[x].dc = 1024;
    for (int y = 0; y < plane.rows; ++y) plane.base[y * plane.stride].dc = 1024;
  };
  initPredictors(c.lumaPredictors);
  initPredictors(c.chromaPredictors[0]);
  initPredictors(c.chromaPredictors[1]);
}

// Steps over the border above and to the left, 16 samples in luma and 8 in chroma. The planes must
// be allocated, as the offsets are added without a null test.
PicturePlanes visibleOrigin(const PicturePlanes& raw, const DecoderCore& c) {
  return {raw.y + 16 * c.lumaStride + 16, raw.u + 8 * c.chromaStride + 8, raw.v + 8 * c.chromaStride + 8};
}

}  // namespace

// Resets maps without freeing, so whatever it held must have been freed before. On failure
// everything obtained is freed again and maps is left empty.
bool allocDeringMaps(DeringMaps& maps, int width, int height) {
  maps = {};
  // Gives at least two luma blocks per macroblock column: width 720 yields 735 / 8 = 91 for 45
  // macroblocks, width 721 yields 92 for 46.
  maps.lumaBlocksX = (width + 15) / 8;
  maps.lumaBlocksY = (height + 15) / 8;
  maps.chromaBlocksX = (width + 15) / 16;
  maps.chromaBlocksY = (height + 15) / 16;
  const size_t luma = size_t(maps.lumaBlocksX) * maps.lumaBlocksY;
  const size_t chroma = size_t(maps.chromaBlocksX) * maps.chromaBlocksY;
  bool ok = true;
  for (int set = 0; set < 2; ++set) {
    int32_t** arrays = set == 0 ? maps.activity : maps.activitySecond;
    // The arrays start zeroed and have 16 spare bytes at the end. A failure does not stop the
    // loop; the null pointers it leaves are harmless to std::free.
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

// Derives all sizes from the core's width and height, which the caller sets first, and expects
// earlier buffers to be released. For 720x576 that is 45x36 macroblocks, a luma plane of 752x608
// and chroma planes of 376x304, so 685824 bytes per picture block.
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
  // From version 0 up this is the same split as in padReferencePicture, so the clamp size matches
  // the edge from which the padding starts. At width 722 the exact form keeps 722 and the other
  // takes 736.
  const bool exactMc = c.encoderVersion >= 1 && c.encoderVersion <= 499 && c.encoderVersion != 311;
  c.mcWidth = exactMc ? w : 16 * c.mbWidth;
  c.mcHeight = exactMc ? h : 16 * c.mbHeight;
  c.pictureCounter = 0;
  // One more than the number of whole macroblocks, so a width that is a multiple of 16 gets a
  // spare column: 720 gives 46 map columns for 45 macroblocks, while 730 gives 46 for 46.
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
  // The blocks go into the instance before success is checked, so that freeBlocks finds those that
  // were obtained. A missing block gives null for all three planes instead of an offset from null.
  for (int k = 0; k < 3; ++k) {
    instance.raw[k] = {blocks[k], blocks[k] ? blocks[k] + lumaBytes : nullptr,
                       blocks[k] ? blocks[k] + lumaBytes + chromaBytes : nullptr};
  }
  instance.postPicture = {blocks[3], blocks[3] ? blocks[3] + lumaBytes : nullptr,
                          blocks[3] ? blocks[3] + lumaBytes + chromaBytes : nullptr};
  instance.postPictureBytes = blockBytes;
  instance.postPictureZeroed = 0;
  // Blocks 1..3 are cleared where a picture could show what was never written (definePicture and the clearing of
  // targets); the post-processing picture by its layer when first used.
  for (auto& defined : instance.pictureDefined) defined = 0;
  instance.clearingTarget = 0;
  if (ok) ok = allocDeringMaps(c.deringMaps, w, h);
  if (ok && !allocMaps(instance)) ok = false;
  // One cleanup for all failures. allocDeringMaps has already emptied its maps if it failed
  // itself, so freeing them again does nothing.
  if (!ok) {
    freeMaps(instance);
    freeDeringMaps(c.deringMaps);
    freeBlocks(instance);
    instance.buffersExist = 0;
    return DEC_OUT_OF_MEMORY;
  }
  initialiseMaps(c);
  // raw keeps the starts of the allocations, which are needed for freeing; these three point at
  // the first visible sample inside the border.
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
  // backwardReference is set only after a complete setup, so a second release ends here and frees
  // nothing twice.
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
    // Compares the exact size and not the macroblock count, since the clamp size and the deringing
    // maps can differ within the same count. On a match the pictures and their contents stay as
    // they are.
    if (instance.bufferWidth == width && instance.bufferHeight == height) {
      c.width = width;
      c.height = height;
      return DEC_OK;
    }
    // The old pictures are gone from here on, even if the setup for the new size fails.
    releasePictureBuffers(instance);
  }
  c.width = width;
  c.height = height;
  // A size for which the allocator refuses the buffers is a size the decoder cannot take.
  return setupPictureBuffers(instance) == DEC_OK ? DEC_OK : DEC_BAD_FORMAT;
}

namespace {

// Repeats the edge samples b deep on all four sides. The plane pointer must be the visible origin
// with at least b samples of border around it, as the writes go to negative offsets.
void padPlane(uint8_t* plane, int w, int h, int stride, int b) {
  // An empty plane has no edge sample; row[w - 1] would lie outside it.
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
    // Relies on the loop above having filled the left and right borders of the first and last
    // rows.
    std::memcpy(plane - ptrdiff_t(k) * stride - b, first, size_t(w + 2 * b));
    std::memcpy(plane + ptrdiff_t(h - 1 + k) * stride - b, last, size_t(w + 2 * b));
  }
}

int roundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

// The border doubles as the rounding unit, since 16 in luma and 8 in chroma are also the
// macroblock's size in that plane. Width 722 is padded from column 736 on, and the samples from
// 722 to 735 are kept.
void padPictureRounded(uint8_t* plane, int width, int height, int stride, int border) {
  padPlane(plane, roundUp(width, border), roundUp(height, border), stride, border);
}

// Padding starts right at the picture edge and overwrites what the last macroblock holds beyond
// it: at width 722, columns 722 to 737 take the value of column 721.
void padPictureExact(uint8_t* plane, int width, int height, int stride, int border) {
  padPlane(plane, width, height, stride, border);
}

// Takes planes at their visible origin, not the raw block starts, and uses the whole border that
// setupPictureBuffers reserved.
void padReferencePicture(DecoderInstance& instance, const PicturePlanes& picture) {
  const DecoderCore& c = *instance.core;
  const bool rounded = c.encoderVersion == 0 || c.encoderVersion == 311 || c.encoderVersion >= 500;
  auto pad = rounded ? padPictureRounded : padPictureExact;
  pad(picture.y, c.width, c.height, c.lumaStride, 16);
  pad(picture.u, c.width / 2, c.height / 2, c.chromaStride, 8);
  pad(picture.v, c.width / 2, c.height / 2, c.chromaStride, 8);
}

namespace {

size_t pictureBlockBytes(const DecoderCore& c) {
  return size_t(c.lumaStride) * c.lumaHeight + 2 * size_t(c.chromaStride) * c.chromaHeight;
}

// The index of the block (raw[k]) that holds a picture, or -1.
int pictureBlockOf(const DecoderInstance& instance, const PicturePlanes& picture) {
  const size_t bytes = pictureBlockBytes(*instance.core);
  for (int k = 0; k < 3; ++k) {
    const uint8_t* start = instance.raw[k].y;
    // A range test, because the views point past the border and not at the start of the block. The
    // post-processing picture lies in none of the three and gives -1.
    if (start && picture.y >= start && picture.y < start + bytes) return k;
  }
  return -1;
}

void clearArea(uint8_t* origin, int stride, int x, int y, int size) {
  uint8_t* p = origin + ptrdiff_t(y) * stride + x;
  for (int row = 0; row < size; ++row) std::memset(p + ptrdiff_t(row) * stride, 0, size_t(size));
}

void clearMacroblockAt(const DecoderCore& c, const PicturePlanes& picture, int mbX, int mbY) {
  clearArea(picture.y, c.lumaStride, 16 * mbX, 16 * mbY, 16);
  clearArea(picture.u, c.chromaStride, 8 * mbX, 8 * mbY, 8);
  clearArea(picture.v, c.chromaStride, 8 * mbX, 8 * mbY, 8);
}

// Clears the border of `border` samples around the macroblock area of a plane whose block starts at `start`.
void clearBorderRing(uint8_t* start, int stride, int innerWidth, int innerRows, int border) {
  std::memset(start, 0, size_t(stride) * border);  // the rows above, with the left border of the first row
  // This works because the stride is exactly innerWidth + 2 * border. With a stride of 752, each
  // run starts at offset 736 and covers 32 bytes, 16 to the end of the row and 16 at the start of
  // the next. No run reaches the left border of the first inner row, so it is cleared separately
  // at the end.
  uint8_t* rightBorder = start + ptrdiff_t(border) * stride + border + innerWidth;
  // Each row's right border runs on into the next row's left border.
  for (int row = 0; row < innerRows; ++row) std::memset(rightBorder + ptrdiff_t(row) * stride, 0, size_t(2 * border));
  std::memset(start + ptrdiff_t(border + innerRows) * stride, 0, size_t(stride) * border);
  std::memset(start + ptrdiff_t(border) * stride, 0, size_t(border));  // left of the first row
}

}  // namespace

// Zeroes a block in one go, borders included, unless it is already defined; a picture outside the
// three blocks is ignored.
void definePicture(DecoderInstance& instance, const PicturePlanes& picture) {
  const int k = pictureBlockOf(instance, picture);
  if (k < 0 || instance.pictureDefined[k]) return;
  std::memset(instance.raw[k].y, 0, pictureBlockBytes(*instance.core));
  instance.pictureDefined[k] = 1;
}

void startClearingTarget(DecoderInstance& instance, const PicturePlanes& target) {
  const DecoderCore& c = *instance.core;
  const int k = pictureBlockOf(instance, target);
  // Stores the block index plus one, so that 0 can mean that no clearing is under way.
  instance.clearingTarget = k >= 0 && !instance.pictureDefined[k] ? k + 1 : 0;
  if (instance.clearingTarget) std::memset(c.macroblocksCleared, 0, size_t(c.mbCount));
}

// To be called only while clearingTarget is set, as it indexes raw with clearingTarget - 1. mbX
// and mbY must belong to mbNumber, because finishClearingTarget works out the position from the
// number alone.
void clearMacroblockArea(DecoderInstance& instance) {
  const DecoderCore& c = *instance.core;
  // A macroblock already cleared is left alone; clearing it again would wipe out samples written
  // since.
  if (c.mbNumber < 0 || c.mbNumber >= c.mbCount || c.macroblocksCleared[c.mbNumber]) return;
  c.macroblocksCleared[c.mbNumber] = 1;
  clearMacroblockAt(c, visibleOrigin(instance.raw[instance.clearingTarget - 1], c), c.mbX, c.mbY);
}

// Clears what decoding did not reach, then the border, and only then marks the block as defined.
// It has to run before padReferencePicture, whose padding the border clearing would erase.
void finishClearingTarget(DecoderInstance& instance) {
  if (!instance.clearingTarget) return;
  const DecoderCore& c = *instance.core;
  const int k = instance.clearingTarget - 1;
  const PicturePlanes& raw = instance.raw[k];
  const PicturePlanes picture = visibleOrigin(raw, c);
  for (int n = 0; n < c.mbCount; ++n) {
    // Raster order: with 45 macroblocks per row, number 50 is column 5 of row 1.
    if (!c.macroblocksCleared[n]) clearMacroblockAt(c, picture, n % c.mbWidth, n / c.mbWidth);
  }
  clearBorderRing(raw.y, c.lumaStride, 16 * c.mbWidth, 16 * c.mbHeight, 16);
  clearBorderRing(raw.u, c.chromaStride, 8 * c.mbWidth, 8 * c.mbHeight, 8);
  clearBorderRing(raw.v, c.chromaStride, 8 * c.mbWidth, 8 * c.mbHeight, 8);
  instance.pictureDefined[k] = 1;
  instance.clearingTarget = 0;
}

// Makes everything before macroblock n unavailable to later predictions. Candidates reach one row
// up at most, so the row above and the start of the current row are enough: with 45 per row and n
// = 50, that is all of row 0 and columns -1 to 4 of row 1.
void markPacketStart(DecoderCore& core, int n) {
  // Guards the division below and covers the state without maps.
  if (core.mbWidth <= 0 || !core.mbTypeMap.base) return;
  const int row = n / core.mbWidth, column = n % core.mbWidth;
  if (row > 0) {
    for (int x = -1; x < core.mbWidth; ++x) core.mbTypeMap.at(x, row - 1) = -2;
  }
  if (column > 0) {
    for (int x = -1; x < column; ++x) core.mbTypeMap.at(x, row) = -2;
  }
  // Set for n = 0 as well, where no map entry changes.
  core.packetBoundary = 1;
}

}  // namespace nubra::recon
