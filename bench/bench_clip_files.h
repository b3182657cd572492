// The benchmark clips of the whole-decoder benchmarks: the AVI files of the shared media's bench folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace bench {

inline std::filesystem::path benchClipFolder() { return std::filesystem::path(PEMU_SHARED_MEDIA_DIR) / "bench"; }

// The folder's AVI files in name order; none when the folder is absent.
inline std::vector<std::filesystem::path> benchClipFiles() {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(benchClipFolder(), error))
    if (entry.path().extension() == ".avi") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace bench
