// MD5 (RFC 1321) of a byte string, as 32 lower-case hex digits: the harness prints one per delivered picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nubra::tools {

std::string md5Hex(const uint8_t* data, size_t length);

}  // namespace nubra::tools
