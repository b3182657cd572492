#pragma once

#include <string>

namespace platform {

// The folder that holds the running executable, without a trailing slash; empty when it cannot be found.
std::string executableDirectory();

}  // namespace platform
