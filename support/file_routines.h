#pragma once
// The muxer's file routines: open files by an fopen-style mode text and read, write, seek and tell with 64-bit
// positions; whole-file services by name. Wide (UTF-16) paths reach the system as UTF-8; narrow paths are taken
// as the bytes of the name, unchanged. No routine throws or prints: failures show only in the results.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One open file. Made by fileOpen, closed and freed by fileClose; never shared between threads at one time.
struct FileHandle;

// Modes are read as fopen reads them: the first character chooses "r" (existing file), "w" (created or
// emptied) or "a" (created when missing, kept, positioned at its end once); a "+" anywhere after it adds the
// other direction ("rb+" and "r+b" both read and write); "b" and "t" change nothing. Any other text opens
// nothing. Unlike fopen's append, writes after a seek in an "a" file land where the seek put them.
// Returns null when the mode is not valid or the file cannot be opened; a folder is never opened.
FileHandle* fileOpen(std::u16string_view path, std::u16string_view mode);
FileHandle* fileOpen(std::string_view path, std::u16string_view mode);
void fileClose(FileHandle* file);
// A new, empty file opened for writing that has already taken the name `path` by a rename: whatever stood there
// (an older file, a link) is replaced, never written through or followed. Null when it cannot be made.
FileHandle* fileCreateReplacing(std::string_view path);
// `size` bytes as the whole new content of `path`, written beside it and renamed into place once complete: the
// older file stays whole when anything fails, and a link in its place is replaced, never followed. False then.
bool fileReplaceContents(std::u16string_view path, const void* bytes, size_t size);

// Bytes read: fewer than `count` only at the end of the file, 0 on failure.
uint32_t fileRead(FileHandle* file, void* buffer, uint32_t count);
// `count` when every byte was written, 0 on failure.
uint32_t fileWrite(FileHandle* file, const void* bytes, uint32_t count);
// The text's bytes, without a terminator, as fileWrite.
uint32_t fileWriteString(FileHandle* file, std::string_view text);

// Origin 1 counts from the current position, 2 from the end, anything else from the start. Returns the new
// position, or -1 when the move is refused (before the start, or on a file that cannot seek).
int64_t fileSeek(FileHandle* file, int64_t offset, int32_t origin);
int64_t fileTell(FileHandle* file);
// Writes reach the system at once, so there is nothing to flush; always 0.
int32_t fileFlush(FileHandle* file);

// True for an existing name that is not a folder. Never opens the file, so special files cannot block it.
bool fileExists(std::u16string_view path);
bool fileExists(std::string_view path);
// Size in bytes; 0 for a missing name or a folder.
uint64_t fileSize(std::u16string_view path);
// A new block holding `length` bytes from `offset`, owned by the caller; null when the file cannot be opened,
// when the range reaches past the end of the file, or when the bytes cannot all be read.
std::unique_ptr<uint8_t[]> fileReadAt(std::u16string_view path, uint64_t offset, uint64_t length);
// 0 when the name was removed, -1 otherwise.
int32_t fileDelete(std::u16string_view path);
// Creates a new empty file "aax<unique part>.TMP" in the temporary folder ($TMPDIR or /tmp), exclusively, and
// returns its path; the caller deletes it. An empty text when no file could be made.
std::u16string fileTempName();
