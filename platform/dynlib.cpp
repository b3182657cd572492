/*
 * Turns a Windows-style library name into a path inside one folder, opens it with dlopen and looks
 * up its symbols. Failure to load is reported through the returned object's error text, so callers
 * check loaded() first. The object owns its handle: a move passes it on, and addresses from
 * symbol() must not be used once the library is closed.
 */
#include "dynlib.h"

#include "exe_dir.h"

#include <dlfcn.h>
#include <cctype>
#include <utility>

namespace platform {

std::string sharedLibraryFileName(const std::string& windowsName) {
  std::string base = windowsName;
  const size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  std::string lowered;
  for (char c : base) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Compared after lowering, so "A.DLL" gives "liba.so"; a bare ".dll" is too short to be cut.
  if (lowered.size() > 4 && lowered.compare(lowered.size() - 4, 4, ".dll") == 0) lowered.resize(lowered.size() - 4);
  return "lib" + lowered + ".so";
}

DynamicLibrary::~DynamicLibrary() { close(); }

// Nulling the source's handle keeps its destructor from closing the library now owned here.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
  }
  return *this;
}

DynamicLibrary DynamicLibrary::load(const std::string& windowsName, const std::string& folder) {
  DynamicLibrary library;
  const std::string directory = folder.empty() ? executableDirectory() : folder;
  if (directory.empty()) {
    library.error_ = "cannot find the program's folder";
    return library;
  }
  // An absolute or explicitly relative path keeps dlopen from searching anywhere else.
  library.path_ = (directory.back() == '/' ? directory : directory + "/") + sharedLibraryFileName(windowsName);
  // Folder "plugins" gives "./plugins/libjoindle.so".
  if (library.path_.front() != '/' && library.path_.rfind("./", 0) != 0) library.path_ = "./" + library.path_;
  library.handle_ = ::dlopen(library.path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library.handle_) {
    const char* message = ::dlerror();
    library.error_ = message ? message : "cannot load " + library.path_;
  }
  return library;
}

void* DynamicLibrary::symbol(const char* name) const {
  if (!handle_) return nullptr;
  return ::dlsym(handle_, name);
}

void DynamicLibrary::close() {
  if (handle_) ::dlclose(handle_);
  // Makes a second close(), such as the destructor's, do nothing.
  handle_ = nullptr;
}

}  // namespace platform
