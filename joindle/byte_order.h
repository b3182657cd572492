#pragma once
// The AVI library's value and FourCC functions under the names the muxing library uses.

#include "avi/riff.h"
#include "platform/byte_order.h"

namespace joindle {

using avi::fourcc;
using avi::hasFourcc;

}  // namespace joindle
