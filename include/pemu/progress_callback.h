#pragma once
// The progress and error callback shared by the muxer, the checker library and the muxing library.
// A null callback means nothing is reported. Progress steps pass a null message; errors pass a text with
// current and total 0 (the muxer) or -1 and -1 (the checker). Nobody examines the value it returns.

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ProgressCallback)(void* context, int current, int total, const char* message);

#ifdef __cplusplus
}
#endif
