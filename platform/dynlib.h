#pragma once
// Loading a shared library by the Windows-style name the programs use ("Joindle.dll" is "libjoindle.so").
// Libraries are taken from one named folder only, by default the running executable's own folder, never from
// the current folder or a search path.

#include <string>

namespace platform {

// "Joindle.dll" -> "libjoindle.so"; a name without ".dll" only gains the prefix and suffix.
std::string sharedLibraryFileName(const std::string& windowsName);

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads sharedLibraryFileName(windowsName) from `folder` (the executable's folder when empty).
  // On failure the object is not loaded() and error() says why.
  static DynamicLibrary load(const std::string& windowsName, const std::string& folder = "");

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  // The address of an exported symbol, or null.
  void* symbol(const char* name) const;
  void close();

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

}  // namespace platform
