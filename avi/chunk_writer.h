#pragma once
// Laying down chunk and list headers while writing: a header goes out with a placeholder size, and once its
// contents are written the size is patched from the position reached.

#include "avi/avi_file.h"

#include <cstdint>

// The position of the size field of a chunk whose header starts at the current position (that position + 4).
// A failed tell sets *err to 1.
int64_t sizeFieldPosition(AviFile* file, uint32_t* err);
// Writes, at sizePosition, the number of bytes from after that field up to the current position, and returns
// to the current position; no pad byte is added. Nothing happens for a null file. A failure, or a size that does
// not fit 32 bits, is ORed into *err (the size is then not written).
void patchChunkSize(int64_t sizePosition, AviFile* file, uint32_t* err);
// Writes "LIST", the placeholder size 0xFFFFFFFF and the list type and returns the size-field position. When
// *err is already set, nothing is written and the result is -1 (all bits set).
int64_t writeListHeader(uint32_t type, AviFile* file, uint32_t* err);
// Writes "RIFF", the placeholder size 0xFFFFFFFF and the form type, whatever *err holds, and returns the
// size-field position.
int64_t writeRiffHeader(uint32_t form, AviFile* file, uint32_t* err);
