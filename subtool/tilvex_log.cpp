#include "subtool/tilvex_log.h"

bool TilvexLog::create(const std::string& path) {
  fd_.reset(platform::openFile(path, platform::OpenMode::WriteTruncate, 0644));
  return fd_.valid();
}

void TilvexLog::line(std::string_view text) {
  if (!fd_.valid()) return;
  std::string bytes(text);
  bytes += '\n';
  if (!platform::writeFully(fd_.get(), bytes.data(), bytes.size())) fd_.reset();
}
