#pragma once
// The argument vector of one muxing run, as the muxer's title writer and header-menu builder build it:
//
//   -o OUT            the media file to write (required, once)
//   -W 0|1            1: OpenDML output (super and standard indexes, "AVIX" parts past the part size limit)
//   -U 0|1            1: joined sources may differ in format; the first group's stream headers are kept
//   -m 0|1            1: a menu video: every subtitle packet goes before the first video chunk
//   -j 0|1            1: append a complete new RIFF after the bytes already in OUT
//   -M FILE           a metadata chunk file, one "MTDA" chunk each (repeatable)
//   -h FILE           a menu chunk file (a LIST "PMNU"), copied unchanged as a child of the RIFF (once)
//   --remux FILE      every video, audio and bitmap-subtitle stream of an AVI file
//   --joinFile FILE   the same, as the next join group: its streams continue those of the first group
//   -v FILE           the first video stream of an AVI file; a second -v starts the next join group
//   -a FILE           every audio stream of an AVI file, or the elementary stream of an MPEG audio or AC-3 file
//   --aN FILE         audio stream N (from 0) of FILE
//   -b FILE           every bitmap-subtitle stream of an AVI or Quib file
//   --bN FILE         bitmap-subtitle stream N (from 0) of FILE
//
// argv[0] is the library's own name and is skipped. Anything else is an error.

#include <string>
#include <vector>

namespace joindle {

enum class SourceRole { Remux, JoinFile, Video, Audio, Subtitle };

struct SourceArgument {
  SourceRole role = SourceRole::Remux;
  int streamIndex = -1;  // --aN / --bN; -1 for every stream of the kind
  std::string path;
};

struct JoindleArguments {
  std::string output;
  bool openDml = false;
  bool formatsMayDiffer = false;
  bool menuVideo = false;
  bool append = false;
  std::vector<std::string> metadataFiles;
  std::string headerChunkFile;
  std::vector<SourceArgument> sources;
};

// Throws JoindleError with a message naming the offending argument.
JoindleArguments parseJoindleArguments(int argc, const char* const* argv);

}  // namespace joindle
