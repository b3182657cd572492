#pragma once
// An open file of the support library's file routines that closes itself.

#include "support/file_routines.h"

#include <memory>

struct FileHandleCloser {
  void operator()(FileHandle* file) const { fileClose(file); }
};
using FileHandlePtr = std::unique_ptr<FileHandle, FileHandleCloser>;
