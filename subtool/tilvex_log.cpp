#include "subtool/tilvex_log.h"

#include "platform/replacement_file.h"

bool TilvexLog::create(const std::string& path) {
  // A new file renamed into place: a link or someone else's file under the log's name is replaced, never written
  // through, and a run beside it keeps the log it had open.
  platform::ReplacementFile file(path);
  if (!file.valid()) return false;
  fd_.reset(file.publish());
  return fd_.valid();
}

void TilvexLog::line(std::string_view text) {
  if (!fd_.valid()) return;
  std::string bytes(text);
  bytes += '\n';
  if (!platform::writeFully(fd_.get(), bytes.data(), bytes.size())) fd_.reset();
}
