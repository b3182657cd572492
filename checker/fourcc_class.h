#pragma once
// The FourCC class of a video stream, from its handler (strh) and compression (strf) codes. The class decides
// which codec generation decodes the stream, whose headers are checked and whether the VBV test runs.

#include <cstdint>

namespace vettle {

// Class 0: handler accepted, compression "PM50", "PM55" or "XVID"; 1: accepted handler, "PEMU"; 2: accepted
// handler, "PEM3" or "PEM4" (the codec-311 generation); 3, 4, 5: the same three compression groups behind a
// handler that is not accepted; 6: any other compression.
struct FourCcClass {
  int32_t value;
  bool handlerAccepted;  // "PEM3", "PEM4", "PEMU" or "XVID"
};

// eightCC: the handler's four characters, then the compression's four (a shorter text counts as other codes).
// Codes compare ignoring ASCII case.
FourCcClass classifyFourCC(const char* eightCC);

}  // namespace vettle
