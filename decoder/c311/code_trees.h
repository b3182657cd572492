// The code trees of the codec-311 generation, generated at build time from the tables in decoder/tables/data
// by decoder/c311/tablegen (the definitions live in the generated code_trees_generated.cpp).
//
// Tree layout (shared by every tree): 32-bit entries in levels. The first level is indexed by the next
// kFirstLevelBits bits of the stream. An entry of 0x10000 or more is a link: its high 16 bits are the number of
// bits that index the next level, its low 16 bits the position of the next level's first entry counted from the
// first entry of the current level; following a link consumes the bits of the current level. An entry below
// 0x10000 is a leaf:
// - value trees (macroblock type, coded-block pattern, DC magnitude): length * 1024 + value, where length is the
//   number of bits of the current level that belong to the code;
// - coefficient trees: the index of a CoefEventRecord whose length field plays the same role;
// - vector trees: the index of a VectorRecord, likewise.
#pragma once

#include <cstdint>

namespace nubra::c311 {

inline constexpr uint32_t kFirstLevelBits = 6;
inline constexpr uint32_t kLinkThreshold = 0x10000;

struct ValueTree {
  const uint32_t* entries;
  uint32_t size;
};

// One coefficient event of a tree leaf. Escape leaves are marked by negative fields: run and level both negative
// is the fixed-length escape, run negative alone the run escape, level zero or negative the level escape.
struct CoefEventRecord {
  int32_t last;
  int32_t run;
  int32_t level;
  int8_t length;
};

// The largest level coded for each (last, run) and the largest run coded for each (last, level); runs beyond
// the table have LMAX 0 and levels beyond it RMAX -1.
struct CoefLimits {
  int16_t lmax[2][64];
  int16_t rmax[2][64];
};

struct CoefTree {
  const uint32_t* entries;
  uint32_t size;
  const CoefEventRecord* events;
  uint32_t eventCount;
  const CoefLimits* limits;
};

// One vector-difference leaf; x == kVectorEscapeX marks the escape (two 6-bit fields follow).
struct VectorRecord {
  int16_t x;
  int16_t y;
  int16_t length;
};
inline constexpr int16_t kVectorEscapeX = -128;

struct VectorTree {
  const uint32_t* entries;
  uint32_t size;
  const VectorRecord* records;
  uint32_t recordCount;
};

// P-picture macroblock type: values above 63 are intra, the low six bits the coded-block pattern.
extern const ValueTree kMbTypePTree;
// I-picture coded-block pattern (the code after the leading 0 bit), before the pattern prediction.
extern const ValueTree kCbpITree;
// DC magnitude trees by table set; the escape with its 8 magnitude bits is expanded into the tree.
extern const ValueTree kLumaDcTrees[2];
extern const ValueTree kChromaDcTrees[2];
// Coefficient trees by table set; the chrominance intra blocks use the inter trees of the same set.
extern const CoefTree kLumaIntraCoefTrees[3];
extern const CoefTree kInterCoefTrees[3];
// Vector-difference trees by table set.
extern const VectorTree kVectorTrees[2];

}  // namespace nubra::c311
