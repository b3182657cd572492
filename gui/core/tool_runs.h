#pragma once
// The runs of the two console programs the GUI drives, as argument vectors (never command texts): the subtitle
// track tool on a timecode file, and the muxer on a job of one video, up to eight subtitle and eight audio files
// and an output file. Programs are taken from the GUI's own folder.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rendsy::core {

struct ProgramRun {
  std::vector<std::string> arguments;  // arguments[0] is the program's full path
  std::string workingFolder;
};

// How a program run ended: its exit code (128 + the signal number when a signal ended it) and what it printed on
// its standard output and error, as one stream in the order it wrote them (the last 64 KiB of it).
struct ProgramResult {
  int exitCode = -1;
  std::string output;
  bool outputCut = false;  // earlier output was dropped
};

// "<program> ended with exit code <code>." with the program's file name.
std::string endedText(const ProgramRun& run, int exitCode);

// The end of a program's output for a message box, where a program gives its reason: its last `lines` lines
// (each cut to a length a box can show), an ellipsis line first when there was more; empty when it printed
// nothing but blanks.
inline constexpr size_t kExcerptLines = 10;
std::string outputExcerpt(std::string_view output, bool cut, size_t lines = kExcerptLines);

// tilvex "<quibDir>/<name>" "<quibDir>/<name with .quib>" "<quibDir>/", run in quibDir, where it writes its log
// and finds the bitmaps.
ProgramRun tilvexRun(const std::string& programFolder, const std::string& quibDir, const std::string& timecodeName);
// The subtitle file the run writes.
std::string quibFileOf(const std::string& quibDir, const std::string& timecodeName);

// The full paths of the bitmaps a timecode file lists (in the timecode file's folder); empty when it cannot be
// read.
std::vector<std::string> bitmapsListedIn(const std::string& timecodePath);

// After a run: when deletion was asked for, the bitmaps and the timecode file are removed, but only when the tool
// ended with 0 and its subtitle file exists. The message says what went wrong, with the end of what the tool
// printed (where it gives its reason); empty on success.
struct TilvexOutcome {
  bool succeeded = false;
  bool filesDeleted = false;
  std::string message;
};
TilvexOutcome finishTilvexRun(const ProgramResult& result, const std::string& quibFile, const std::string& timecodePath,
                              const std::vector<std::string>& bitmaps, bool deleteFiles);

inline constexpr size_t kMuxSlots = 8;

// One muxer job. Each slot holds at most one file; choosing again replaces it.
struct MuxJob {
  std::string video;
  std::array<std::string, kMuxSlots> subtitles;
  std::array<std::string, kMuxSlots> audio;
  std::string output;  // the video's name with the extension ".pemu"

  bool empty() const { return video.empty(); }
  friend bool operator==(const MuxJob&, const MuxJob&) = default;
};

// The output the muxer writes for a video: its name with the extension ".pemu".
std::string muxOutputFor(const std::string& video);
// vorn -v VIDEO [-s SUB]... [-a AUDIO]... -o OUTPUT, subtitles and audio in slot order, run in the output's
// folder.
ProgramRun muxRun(const std::string& programFolder, const MuxJob& job);
// The command as the job list shows it: "vorn" and the options, every file in double quotes.
std::string muxCommandText(const MuxJob& job);

}  // namespace rendsy::core
