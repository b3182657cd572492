#pragma once
// The file a muxing run writes, with all-or-nothing behaviour: a new media file is written under a temporary name
// in the output's own folder and renamed over the output only when it is complete; an appended title is written
// after the existing bytes, which the file is cut back to when the run fails. Writes go through one large buffer,
// and runs of chunks that stay as they are in the source are copied by the kernel: they and the bytes written
// between them gather in a ring of pipes (platform::PipeRing) that a thread of its own moves to the file in large
// moves. A run as long as a pipe is copied straight to the file in one call.

#include "platform/file.h"
#include "platform/interrupt_cleanup.h"
#include "platform/pipe_ring.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace joindle {

class OutputFile {
 public:
  // Throws JoindleError when the file cannot be made or, to append, opened.
  OutputFile(const std::string& path, bool append);
  // A run that did not commit leaves nothing behind: the temporary file is removed, an appended file cut back.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where this run's bytes begin: 0 for a new file, the old size when appending.
  uint64_t startPosition() const { return start_; }
  // The position of the next byte written (bytes the file has taken on but not yet written count).
  uint64_t position() const { return position_; }

  void write(const void* data, size_t size);
  void zeros(size_t count);
  // Room for `size` bytes at the current position for the caller to fill at once, or null when `size` is larger
  // than the buffer.
  uint8_t* claim(size_t size);
  // Copies `size` bytes of another file through the buffer.
  void copyFrom(int fd, uint64_t position, uint64_t size, const std::string& sourcePath);

  // Kernel copies. A run of source bytes that goes to the output unchanged is copied by the kernel in one call:
  // copyRange only records it, and extends the pending run that it continues (the same file, through any of its
  // descriptors, from where the run ends), so that chunks which follow each other in the source and in the output
  // cost one call between them. Every other write first has the kernel copy the run, after the bytes written
  // before it. A run as long as a pipe, or one whose source pages the kernel cannot take into a pipe, it copies
  // straight to the file; where it cannot copy between the files at all, the bytes go through the buffer.
  // A descriptor given here must stay open, naming the same file, until the file is committed or discarded.
  void copyRange(int fd, uint64_t position, uint64_t size, const std::string& sourcePath);
  // True when a run is pending that the bytes at `position` of the file of `fd` continue.
  bool runContinuesAt(int fd, uint64_t position);
  // One zero byte (the pad after a chunk of odd size). After a pending run it is kept back, since the source may
  // hold a zero there too: takeSourceZero then makes it part of the run; any other write puts it in first.
  void padByte();
  // True when a run is pending with a kept-back zero, and the byte after the run is at `position` of the file
  // of `fd`.
  bool zeroKeptBackAt(int fd, uint64_t position);
  // The caller has seen a zero at that source byte: the run takes it.
  void takeSourceZero();

  // Overwrites bytes already written (fields whose values are known only later).
  void patch(uint64_t position, const void* data, size_t size);

  // Writes out the buffer and, for a new file, renames it to the output path.
  void commit();

 private:
  // A pending kernel copy: `bytes` bytes of `fd` from `from`, then a zero byte when zeroAfter.
  struct Run {
    int fd = -1;
    uint64_t from = 0;
    uint64_t bytes = 0;
    bool zeroAfter = false;
    std::string sourcePath;
  };

  // The file a descriptor reads: its device and inode, looked up once per descriptor.
  struct FileIdentity {
    uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  FileIdentity identityOf(int fd);
  bool runReads(int fd);

  // Writes the buffer and the pending run, so that the file holds every byte taken on.
  void flush();
  // Empties the pipes into the file, then writes the buffer.
  void writeBuffer();
  // Has every byte of the pipes reach the file.
  void drainPipes();
  // Puts the buffer's bytes and then the run into the pipes. Gives how much of the run went in: all of it, or less
  // (none without pipes) once the pipes take no more bytes.
  uint64_t pipeRun(const Run& run);
  // The buffer's own additions, behind the entries that take bytes on (which count them in the position).
  void append(const void* data, size_t size);
  void appendZeros(size_t count);
  void appendFrom(int fd, uint64_t position, uint64_t size, const std::string& sourcePath);
  void copyRun();
  void discard();
  [[noreturn]] void writeFailed() const;

  std::string path_;
  std::string writePath_;  // the temporary name of a new file; the output itself when appending
  bool append_;
  bool committed_ = false;
  platform::UniqueFd fd_;
  uint64_t start_ = 0;
  // The position of the next byte taken on, counted once where each byte is taken on, wherever it is held until it
  // reaches the file: the buffer, the pending run, the pipes.
  uint64_t position_ = 0;
  // Not zeroed: its pages are touched only as far as the writes fill it.
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
  Run run_;
  std::vector<std::pair<int, FileIdentity>> identities_;
  platform::InterruptCleanup cleanup_;
  // Cleared once the kernel has refused to copy into this file.
  bool kernelCopy_ = true;
  // Ended before the file is closed.
  std::optional<platform::PipeRing> ring_;
};

}  // namespace joindle
