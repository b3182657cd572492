#pragma once
// The muxer's main program, callable as a function: options, input checks, the video probe, generation.

// 0 when the media file was generated, 1 otherwise.
int runMuxer(int argc, const char* const* argv);

// The callback the generation gets: reports nothing and gives 1.
int muxProgressCallback(void* context, int current, int total, const char* message);
