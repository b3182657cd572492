#include "muxer/job/generation_drivers.h"

#include "muxer/source_location.h"
#include "support/exceptions.h"

#include <cstdio>

// The media generator and the project XML writer are not part of the muxer yet. Until they are, both steps say so
// and fail, so that no run reports a media file it did not write.

void writeProjectXml(const std::u16string& /*path*/, MenuNode* /*root*/) {
  std::fprintf(stderr, "The project XML writer is not available\n");
  throw PemuException("The project XML writer is not available");
}

void generateFromProjectXml(const std::u16string& /*xmlPath*/, const std::u16string& /*workFolder*/,
                            const std::u16string& outputPath, const std::u16string& /*headerMenuVideo*/,
                            ProgressCallback /*callback*/, void* /*context*/, const std::u16string& /*logFile*/) {
  std::fprintf(stderr, "The media generator is not available; nothing was written to %s\n",
               locationForMessage(outputPath).c_str());
  throw PemuException("The media generator is not available");
}
