#pragma once
// The inside of an AviWriter, shared by the writer and the header-list writer.

#include "avi/avi_file.h"
#include "avi/avi_records.h"
#include "avi/idx1.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AviWriterStream {
  AviStreamHeader header;
  int32_t kind;  // always kChunkKindBitmapSubtitle
  int32_t descriptionIndex;
};

struct AviWriter {
  AviFile* file = nullptr;
  uint32_t errorFlag = 0;  // a header list or the movi list could not be written
  AviMainHeader mainHeader = {};
  int64_t startPosition = 0;  // where the "RIFF" header goes
  int64_t riffSizePosition = 0;
  int64_t moviSizePosition = 0;
  int64_t endPosition = 0;  // after the idx1 chunk

  AviStreamDescription descriptions[kAviMaxRecordsPerKind] = {};
  std::unique_ptr<uint8_t[]> names[kAviMaxRecordsPerKind];  // the writer's copies of the names
  int32_t descriptionCount = 0;
  AviWriterStream streams[kAviMaxStreams] = {};
  int32_t streamCount = 0;

  std::vector<AviIndexEntry> index;
  int32_t segmentState = -1;  // -1 until the header lists and the movi list are written, then 0
  uint32_t odmlFrameCount = 0;
};

// Writes the header lists and the JUNK filler at the current position; failures go into writer.errorFlag.
void writeHeaderLists(AviWriter& writer);
