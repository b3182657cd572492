#pragma once
// Temporary files and folders, always created exclusively so that nothing else can own the name first.

#include <string>

namespace platform {

// $TMPDIR when it names a folder, else "/tmp".
std::string tempDirectory();

// Creates a new empty file "<folder>/<prefix>XXXXXX<suffix>" (folder defaults to tempDirectory()) with mode
// 0600 and returns its path; an empty text when it cannot be made.
std::string createTempFile(const std::string& prefix, const std::string& suffix = ".tmp",
                           const std::string& folder = "");

// Creates a new private folder "<folder>/<prefix>XXXXXX" with mode 0700 and returns its path, or an empty text.
std::string createTempDirectory(const std::string& prefix, const std::string& folder = "");

// Removes a folder and everything in it; missing folders are fine. Returns false when something stayed.
bool removeTree(const std::string& folder);

}  // namespace platform
