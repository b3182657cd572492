#pragma once
// The lowest layer of the AVI library: a file handle with 64-bit positions, little-endian values and FourCCs.
//
// Writes are gathered in a buffer and reach the file before every seek, read and close, so callers that write
// a value at a time cost no system call per value; the bytes that end up in the file are the same. A write
// failure is remembered and reported again by aviFileClose, so a file that was not fully written never closes
// as a success.

#include "platform/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct AviFile;

// Open modes of aviFileOpen.
enum : int {
  kAviReadBinary = 0,   // read only
  kAviWriteBinary = 1,  // write only: an existing file is removed, then a new one is created exclusively
  kAviReadText = 2,     // as kAviReadBinary (text and binary are the same here)
  kAviWriteText = 3,    // write only, created or truncated
  kAviReadWrite = 4,    // read and write, created when missing, positioned at its end
};

// New files get the permissions 0666 less the umask, as any new file. When the file cannot be opened (or the mode is
// unknown), "Failed to open file: <path>\n" is printed on standard output and the result is null.
AviFile* aviFileOpen(const std::string& path, int mode);
// Writes what is buffered and closes: 0, or 1 when that or any earlier write failed or closing failed.
// Null gives 1.
int aviFileClose(AviFile* file);
// The current position, or -1.
int64_t aviFileTell(AviFile* file);
// origin 0 from the start, 1 from the current position, 2 from the end: 0, or 1 when the seek fails or the
// origin is another number.
int aviFileSeek(AviFile* file, int64_t offset, int origin);
// Bytes read: fewer than n only at the end of the file; negative on an error.
int64_t aviFileRead(AviFile* file, void* buffer, size_t n);
// Bytes written: n, or 0 on failure, when "file_write error requested : <n> wrote :<count> to <path> (<reason>)" is
// printed as a line on standard output.
int64_t aviFileWrite(AviFile* file, const void* data, size_t n);
// The size of the file in bytes (buffered writes included), or -1.
int64_t aviFileSize(AviFile* file);

// Little-endian values in a file: 0 when every byte was written or read, else 1 (a read that ends early is a
// failure, and *out is then left unchanged).
int writeLe64(uint64_t value, AviFile* file);
int writeLe32(uint32_t value, AviFile* file);
int writeLe16(uint16_t value, AviFile* file);
int writeU8(uint8_t value, AviFile* file);
int readLe32(uint32_t* out, AviFile* file);
int readLe16(uint16_t* out, AviFile* file);
int readU8(uint8_t* out, AviFile* file);
inline int writeFourcc(uint32_t value, AviFile* file) { return writeLe32(value, file); }
inline int readFourcc(uint32_t* out, AviFile* file) { return readLe32(out, file); }
