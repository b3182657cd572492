#pragma once
// Reading the header list "hdrl" (main header, stream lists, OpenDML header) and the metadata list "PMDT" of a
// file into the reader's tables. Only avi_reader.cpp uses this.

#include "avi/avi_reader_state.h"

// Reads the lists of the reader's file whose contexts are given; false (with the list's error flags set) when
// the list breaks its own sizes or the reader's limits.
bool readHeaderList(AviReader& reader, ChunkContext* hdrl, int64_t fileSize);
bool readMetadataList(AviReader& reader, ChunkContext* pmdt, int64_t fileSize);
