#pragma once
// The menu chunk file of a project: a LIST "PMNU" that holds the binary MENU tree of the project followed by a
// copy of every menu video, each copy's leading "RIFF" tag replaced by "MRIF" so that readers of the media file
// do not take it for a file of its own. All integers little-endian:
//
//   0       "LIST"
//   4       u32: 4 + length of the MENU tree + sum of the menu video sizes
//   8       "PMNU"
//   12      the MENU tree (menu chunk codec)
//   12 + T  the menu videos, one after another without padding
//
// The title writer appends this file to the output inside a RIFF "menu" chunk (whose size field is the file's
// size + 4); the patcher later turns the offsets into offsets of the output.

#include "muxer/generator_log.h"
#include "project/menu_node.h"

#include <cstdint>
#include <string_view>

// The MENU tree begins behind the chunk file's LIST header; offsets into the chunk file count from its start.
inline constexpr uint32_t kMenuChunkTreeOffset = 12;

// A menu video must be smaller than 2 GiB, and the chunk file and its RIFF "menu" wrapper must keep their
// sizes in 32-bit fields.
inline constexpr uint64_t kLargestMenuVideo = 0x7FFFFFFFu;
inline constexpr uint64_t kLargestMenuChunkFile = 0xFFFFFFFFu - 4;

// Writes the chunk file of the tree, creating or replacing `chunkPath`. The menu videos are the "menuAvi"
// MediaSources below the root's direct "Media" children, depth first; each gets `size` = its file size and
// `offset` = the position of its copy in the chunk file. A menu video that does not exist counts as empty and
// gets no copy.
//
// Any failure (the chunk file cannot be written, a menu video cannot be read in full, or a size that does not
// fit) prints "PemuMediaGenerator::writeMenuChunk failed: " and the message on standard output, logs the
// message, removes the unfinished chunk file and throws the PemuException on. A MenuException from encoding the
// tree passes through, before anything is written.
void writeMenuChunk(MenuNode& root, std::u16string_view chunkPath, const GeneratorLogSink& log = {});
