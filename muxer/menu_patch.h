#pragma once
// Rewrites the MENU trees inside a finished media file so that their MediaSource nodes carry offsets of that
// file: the sources of the j-th Title start where the j-th title's data begins, and every menu video below a
// MenuTracks node lies where the menu chunk file was appended (its offset counted from the chunk file's start,
// which is 12 bytes before the MENU tree).

#include "muxer/generator_log.h"

#include <cstdint>
#include <string_view>
#include <vector>

// For each MENU position (where a tree's "MENU" record begins in the output): prints "at MENU <pos>" and
// "after size <pos + 8>" (positions as signed 32-bit numbers, progress traces) on standard output, reads the
// tree, sets the offsets and writes it back in place.
//
// Nothing but offset fields changes: a tree is read only when its record lies wholly inside the file, and
// written back only when it encodes to exactly the bytes it was read from before the change and to as many bytes
// after it. A Title without a title position keeps its sources' offsets, which is logged. Any other failure
// (the output cannot be opened, a record that does not fit in the file or does not decode, a short write) throws
// PemuException; trees rewritten before stay rewritten.
void patchMenuChunks(std::u16string_view outputPath, const std::vector<uint64_t>& menuPositions,
                     const std::vector<uint64_t>& titlePositions, const GeneratorLogSink& log = {});
