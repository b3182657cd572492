/*
 * Offers stdio-like file calls over the platform layer's descriptors. Wide paths are converted to
 * UTF-8 and then share the byte-path code or call the platform directly. Failures come back as
 * null, false, 0 or -1 rather than as exceptions of this layer. Calls that take a handle use it
 * without a null test, so callers must check the result of opening first.
 */
#include "file_routines.h"

#include "platform/file.h"
#include "platform/replacement_file.h"
#include "platform/temp_file.h"
#include "support/utf8.h"

#include <new>
#include <optional>

// Owns the descriptor, so deleting the handle in fileClose also releases the file.
struct FileHandle {
  platform::UniqueFd fd;
};

namespace {

// An open mode plus whether the position must be moved to the end after opening.
struct ModeRow {
  platform::OpenMode openMode;
  bool toEnd;
};

// The first letter picks the row and a "+" anywhere after it adds the other direction: "r+b" and
// "rb+" both give ReadWrite. "b" and "t" are accepted without effect, and any other character
// refuses the mode.
std::optional<ModeRow> parseMode(std::u16string_view mode) {
  if (mode.empty()) return std::nullopt;
  bool update = false;
  for (char16_t unit : mode.substr(1)) {
    if (unit == u'+') {
      update = true;
    } else if (unit != u'b' && unit != u't') {
      return std::nullopt;
    }
  }
  using platform::OpenMode;
  switch (mode.front()) {
    case u'r':
      return ModeRow{update ? OpenMode::ReadWrite : OpenMode::ReadOnly, false};
    case u'w':
      return ModeRow{update ? OpenMode::ReadWriteTruncate : OpenMode::WriteTruncate, false};
    case u'a':
      return ModeRow{update ? OpenMode::ReadWriteCreate : OpenMode::WriteCreate, true};
    default:
      return std::nullopt;
  }
}

// A wide path that is not valid UTF-16 (a lone high surrogate) names no file.
std::optional<std::string> systemPath(std::u16string_view path) { return encodeUtf8String(path); }

// The mode is parsed before the file is touched, so a bad mode string can neither create nor
// truncate a file.
FileHandle* openByBytes(const std::string& path, std::u16string_view mode) {
  const auto row = parseMode(mode);
  if (!row || path.empty()) return nullptr;
  platform::UniqueFd fd(platform::openFile(path, row->openMode));
  if (!fd.valid()) return nullptr;
  // The end is sought once, at opening; a later fileSeek can move the position elsewhere. If the
  // seek fails, the local descriptor is released on return.
  if (row->toEnd && platform::seekFile(fd.get(), 0, platform::SeekFrom::End) < 0) return nullptr;
  return new (std::nothrow) FileHandle{std::move(fd)};
}

}  // namespace

FileHandle* fileOpen(std::u16string_view path, std::u16string_view mode) {
  const auto bytes = systemPath(path);
  return bytes ? openByBytes(*bytes, mode) : nullptr;
}

FileHandle* fileOpen(std::string_view path, std::u16string_view mode) { return openByBytes(std::string(path), mode); }

void fileClose(FileHandle* file) { delete file; }

// Publishes the replacement before returning, so the caller's writes come after the publishing. To
// publish contents already complete in memory, use fileReplaceContents.
FileHandle* fileCreateReplacing(std::string_view path) {
  if (path.empty()) return nullptr;
  platform::ReplacementFile file{std::string(path)};
  if (!file.valid()) return nullptr;
  platform::UniqueFd fd(file.publish());
  if (!fd.valid()) return nullptr;
  return new (std::nothrow) FileHandle{std::move(fd)};
}

bool fileReplaceContents(std::u16string_view path, const void* bytes, size_t size) {
  const auto name = systemPath(path);
  return name && !name->empty() && platform::replaceFileContents(*name, bytes, size);
}

// An error and the end of the file both give 0, so the caller cannot tell them apart.
uint32_t fileRead(FileHandle* file, void* buffer, uint32_t count) {
  const int64_t got = platform::readFully(file->fd.get(), buffer, count);
  return got < 0 ? 0 : static_cast<uint32_t>(got);
}

// All or nothing: a write that fails partway reports 0, though some bytes may have reached the
// file.
uint32_t fileWrite(FileHandle* file, const void* bytes, uint32_t count) {
  return platform::writeFully(file->fd.get(), bytes, count) ? count : 0;
}

uint32_t fileWriteString(FileHandle* file, std::string_view text) {
  // A longer text is refused whole, since the cast below would cut its length.
  if (text.size() > UINT32_MAX) return 0;
  return fileWrite(file, text.data(), static_cast<uint32_t>(text.size()));
}

// Origin 1 is the current position and 2 the end; any other value counts from the start.
int64_t fileSeek(FileHandle* file, int64_t offset, int32_t origin) {
  const auto from = origin == 1   ? platform::SeekFrom::Current
                    : origin == 2 ? platform::SeekFrom::End
                                  : platform::SeekFrom::Start;
  return platform::seekFile(file->fd.get(), offset, from);
}

int64_t fileTell(FileHandle* file) { return platform::tellFile(file->fd.get()); }

// Nothing to do: fileWrite keeps no buffer in the handle.
int32_t fileFlush(FileHandle*) { return 0; }

bool fileExists(std::u16string_view path) {
  const auto bytes = systemPath(path);
  return bytes && fileExists(std::string_view(*bytes));
}

bool fileExists(std::string_view path) { return !path.empty() && platform::isRegularOrDeviceFile(std::string(path)); }

// Gives 0 for a file that cannot be measured as well as for an empty one.
uint64_t fileSize(std::u16string_view path) {
  const auto bytes = systemPath(path);
  if (!bytes || bytes->empty()) return 0;
  const int64_t size = platform::sizeOfPath(*bytes);
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

std::unique_ptr<uint8_t[]> fileReadAt(std::u16string_view path, uint64_t offset, uint64_t length) {
  const auto bytes = systemPath(path);
  if (!bytes || bytes->empty()) return nullptr;
  platform::UniqueFd fd(platform::openFile(*bytes, platform::OpenMode::ReadOnly));
  if (!fd.valid()) return nullptr;
  // The range is checked against the real size before anything is allocated, so a damaged length field in a
  // caller's file cannot ask for a huge block, and no byte of the block is left unread.
  const int64_t size = platform::sizeOfFile(fd.get());
  // The offset is tested first so that the subtraction cannot wrap. With size 100 and offset 90,
  // length 10 passes and 11 is refused.
  if (size < 0 || offset > static_cast<uint64_t>(size) || length > static_cast<uint64_t>(size) - offset) {
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[length]);
  if (!block) return nullptr;
  const int64_t got = platform::readFullyAt(fd.get(), block.get(), length, static_cast<int64_t>(offset));
  // Catches a file that shrank after the size check; the block is not zeroed, so a short read must
  // not be returned.
  if (got < 0 || static_cast<uint64_t>(got) != length) return nullptr;
  return block;
}

int32_t fileDelete(std::u16string_view path) {
  const auto bytes = systemPath(path);
  if (!bytes || bytes->empty()) return -1;
  return platform::removeFile(*bytes) == 0 ? 0 : -1;
}

// The file already exists when its name is returned, so removing it is up to the caller. An empty
// name means failure.
std::u16string fileTempName() {
  const std::string path = platform::createTempFile("aax", ".TMP");
  if (path.empty()) return {};
  // A temporary folder whose name is not UTF-8 cannot be handed back as wide text; leave no file behind.
  auto wide = decodeUtf8String(path);
  if (!wide) {
    platform::removeFile(path);
    return {};
  }
  return std::move(*wide);
}
