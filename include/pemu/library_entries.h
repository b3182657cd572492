#pragma once
// The entries of the two shared libraries the muxer loads at run time, and the names it finds them by.

#include "pemu/progress_callback.h"
#include "pemu/video_information.h"

#ifdef __cplusplus
extern "C" {
#endif

// libvettle.so: checks the video named by "-i" and fills `info`. 0 when the check ran, 1 when nothing was checked.
typedef int (*GetVideoInformationEntry)(int argc, const char* const* argv, ProgressCallback callback, void* context,
                                        VideoInformation* info);
// libjoindle.so: writes the media file the argument vector describes. 0 on success.
typedef int (*JoindleEntry)(int argc, const char* const* argv, ProgressCallback callback, void* context);

#ifdef __cplusplus
}
#endif

#define PEMU_CHECKER_LIBRARY "vettle.dll"
#define PEMU_CHECKER_ENTRY "getVideoInformation"
#define PEMU_MUXING_LIBRARY "Joindle.dll"
#define PEMU_MUXING_ENTRY "Joindle"
