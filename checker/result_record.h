#pragma once
// Filling the caller's VideoInformation from the summary of a run.

#include "checker/check_state.h"
#include "pemu/video_information.h"

namespace vettle {

inline constexpr int kRecordTracks = 8;  // audio and subtitle entries, and chapters, the record counts

// Writes the record's fields from the summary. The duration is the length in frames x scale / rate, exact and
// truncated to whole seconds (0 without a frame rate, at most INT32_MAX). Audio entries of a format the record has no
// code for keep the caller's formatCode; name bytes beyond each name's length are left as the caller had them. A
// summary of a file that could not be opened zeroes the record and gives profile -1.
void fillVideoInformation(const CheckSummary& summary, VideoInformation& info);

}  // namespace vettle
