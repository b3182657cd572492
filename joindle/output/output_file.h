#pragma once
// The file a muxing run writes, with all-or-nothing behaviour: a new media file is written under a temporary name
// in the output's own folder and renamed over the output only when it is complete; an appended title is written
// after the existing bytes, which the file is cut back to when the run fails. Writes go through one large buffer,
// and runs of chunks that stay as they are in the source are copied by the kernel: they and the bytes written
// between them gather in a pipe (the runs as references to the source's cached pages) that goes to the file in
// large moves, so that the kernel copies each byte once and the file takes many short pieces in few writes. A
// thread of its own moves full pipes to the file while the next one fills. A run as long as a pipe is copied
// straight to the file in one call.

#include "platform/file.h"
#include "platform/interrupt_cleanup.h"
#include "platform/pipe_writer.h"
#include "platform/splice_pipe.h"

#include <cstdint>
#include <memory>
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
  uint64_t position() const { return flushed_ + handed_ + piped_ + used_ + run_.bytes + (run_.zeroAfter ? 1 : 0); }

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
  void drainPipe();
  // Hands the filling pipe to the writer thread and goes on with the next one, waiting first for the writer to be
  // done with it.
  void handOverPipe();
  // Waits until every pipe handed over is in the file.
  void finishWriter();
  // Waits until the oldest pipe handed over is in the file; where the kernel refused to move it, its bytes and then
  // those of every pipe handed over after it go through memory, and the pipes take no more runs.
  void finishOldest();
  bool openPipes();
  // Reads `bytes` bytes out of a pipe and writes them to the file.
  void writeThroughMemory(platform::SplicePipe& pipe, size_t bytes);
  // Puts the buffer's bytes and then the run into the filling pipe, handing it to the writer thread whenever it is
  // full. Gives how much of the run went in: all of it, or less where the kernel cannot take the source's pages or
  // the output refused a pipe (none without pipes).
  uint64_t pipeRun(const Run& run);
  void copyRun();
  void discard();
  [[noreturn]] void writeFailed() const;

  std::string path_;
  std::string writePath_;  // the temporary name of a new file; the output itself when appending
  bool append_;
  bool committed_ = false;
  platform::UniqueFd fd_;
  uint64_t start_ = 0;
  uint64_t flushed_ = 0;
  // Not zeroed: its pages are touched only as far as the writes fill it.
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
  Run run_;
  std::vector<std::pair<int, FileIdentity>> identities_;
  platform::InterruptCleanup cleanup_;
  // Cleared once the kernel has refused to copy into this file.
  bool kernelCopy_ = true;
  // Runs go to the file through a ring of pipes, with the bytes written between them, in large moves: one pipe
  // fills while the writer thread moves the ones handed over before it to the file, oldest first. `handed_` bytes
  // of the handed pipes follow the file's, then `piped_` bytes of the filling one, then the buffer's. Cleared once
  // the kernel refuses pages to or from a pipe.
  static constexpr size_t kPipes = 8;
  static_assert(kPipes <= platform::PipeWriter::kMaxQueued);
  platform::SplicePipe pipes_[kPipes];
  size_t filling_ = 0;
  size_t handedBytes_[kPipes] = {};
  size_t handedPipes_ = 0;
  size_t handed_ = 0;
  size_t piped_ = 0;
  bool pipeCopy_ = true;
  // Made with the first pipe handed over; ended before the file is closed.
  std::unique_ptr<platform::PipeWriter> writer_;
};

}  // namespace joindle
