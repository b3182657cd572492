#include "joindle/mux_plan.h"

#include "joindle/byte_order.h"
#include "joindle/error.h"
#include "joindle/sources/avi_source.h"
#include "joindle/sources/elementary_audio.h"
#include "platform/file.h"

#include <algorithm>
#include <string>

namespace joindle {

namespace {

struct Group {
  std::vector<std::unique_ptr<SourceStream>> video;
  std::vector<std::unique_ptr<SourceStream>> audio;
  std::vector<std::unique_ptr<SourceStream>> subtitles;
  bool hasVideoSource = false;
};

enum class FileForm { Avi, OtherRiff, Other };

FileForm formOf(const std::string& path) {
  platform::UniqueFd fd(platform::openFile(path, platform::OpenMode::ReadOnly));
  if (!fd.valid()) throw JoindleError("Unable to open file : " + path);
  uint8_t header[12];
  const int64_t got = platform::readFullyAt(fd.get(), header, 12, 0);
  if (got < 4 || !(hasFourcc(header, "RIFF") || hasFourcc(header, "MRIF"))) return FileForm::Other;
  return got == 12 && hasFourcc(header + 8, "AVI ") ? FileForm::Avi : FileForm::OtherRiff;
}

const char* kindName(StreamKind kind) {
  switch (kind) {
    case StreamKind::Video:
      return "video";
    case StreamKind::Audio:
      return "audio";
    case StreamKind::Subtitle:
      return "bitmap-subtitle";
  }
  return "";
}

// The streams of one kind of an AVI file: all of them (selector -1), or the selector-th.
void takeStreams(const std::shared_ptr<const AviSourceFile>& file, StreamKind kind, int selector, bool firstOnly,
                 std::vector<std::unique_ptr<SourceStream>>& into) {
  int seen = 0;
  for (size_t i = 0; i < file->streams().size(); ++i) {
    const AviSourceStreamInfo& info = file->streams()[i];
    if (!info.usable || info.description.kind != kind) continue;
    if (selector < 0 || seen == selector) {
      into.push_back(file->openStream(i));
      if (selector >= 0 || firstOnly) return;
    }
    ++seen;
  }
  if (selector >= 0) {
    throw JoindleError("No " + std::string(kindName(kind)) + " stream " + std::to_string(selector) +
                       " in file : " + file->path());
  }
  if (seen == 0) throw JoindleError("No " + std::string(kindName(kind)) + " stream in file : " + file->path());
}

void addSource(const SourceArgument& source, Group& group) {
  const FileForm form = formOf(source.path);
  // A file that says RIFF is a container (a damaged AVI file, a WAVE file): its bytes are never searched for
  // audio frames as if they were an elementary stream.
  if (form == FileForm::OtherRiff) throw JoindleError("Not an AVI file : " + source.path);
  const bool avi = form == FileForm::Avi;
  if (source.role == SourceRole::Audio && !avi) {
    if (source.streamIndex > 0) {
      throw JoindleError("No audio stream " + std::to_string(source.streamIndex) + " in file : " + source.path);
    }
    group.audio.push_back(openElementaryAudio(source.path));
    return;
  }
  if (!avi) throw JoindleError("Not an AVI file : " + source.path);
  const auto file = AviSourceFile::open(source.path);
  switch (source.role) {
    case SourceRole::Remux:
    case SourceRole::JoinFile: {
      for (size_t i = 0; i < file->streams().size(); ++i) {
        const AviSourceStreamInfo& info = file->streams()[i];
        if (!info.usable) continue;
        auto& into = info.description.kind == StreamKind::Video   ? group.video
                     : info.description.kind == StreamKind::Audio ? group.audio
                                                                  : group.subtitles;
        into.push_back(file->openStream(i));
      }
      break;
    }
    case SourceRole::Video:
      takeStreams(file, StreamKind::Video, -1, true, group.video);
      break;
    case SourceRole::Audio:
      takeStreams(file, StreamKind::Audio, source.streamIndex, false, group.audio);
      break;
    case SourceRole::Subtitle:
      takeStreams(file, StreamKind::Subtitle, source.streamIndex, false, group.subtitles);
      break;
  }
}

std::vector<Group> groupSources(const std::vector<SourceArgument>& sources) {
  std::vector<Group> groups(1);
  for (const SourceArgument& source : sources) {
    const bool bringsVideo =
        source.role == SourceRole::Remux || source.role == SourceRole::JoinFile || source.role == SourceRole::Video;
    if (source.role == SourceRole::JoinFile || (source.role == SourceRole::Video && groups.back().hasVideoSource)) {
      groups.emplace_back();
    } else if (source.role == SourceRole::Remux && groups.back().hasVideoSource) {
      throw JoindleError("A second video source must be joined with --joinFile : " + source.path);
    }
    groups.back().hasVideoSource = groups.back().hasVideoSource || bringsVideo;
    addSource(source, groups.back());
  }
  return groups;
}

uint32_t formatWord(const std::vector<uint8_t>& format, size_t offset) {
  return format.size() >= offset + 4 ? getLe32(format.data() + offset) : 0;
}
uint16_t formatHalf(const std::vector<uint8_t>& format, size_t offset) {
  return format.size() >= offset + 2 ? getLe16(format.data() + offset) : 0;
}

// What must agree for the chunks of a joined stream to continue the first group's stream.
bool sameFormat(const StreamDescription& a, const StreamDescription& b) {
  const AviStreamHeader& x = a.header;
  const AviStreamHeader& y = b.header;
  switch (a.kind) {
    case StreamKind::Video:
      return x.rate == y.rate && x.scale == y.scale && formatWord(a.format, 4) == formatWord(b.format, 4) &&
             formatWord(a.format, 8) == formatWord(b.format, 8) && formatWord(a.format, 16) == formatWord(b.format, 16);
    case StreamKind::Audio:
      return x.rate * uint64_t{y.scale} == y.rate * uint64_t{x.scale} && x.sampleSize == y.sampleSize &&
             formatHalf(a.format, 0) == formatHalf(b.format, 0) && formatHalf(a.format, 2) == formatHalf(b.format, 2) &&
             formatWord(a.format, 4) == formatWord(b.format, 4);
    case StreamKind::Subtitle:
      return true;  // packets carry their own times and pictures
  }
  return true;
}

void appendGroup(std::vector<std::unique_ptr<SourceStream>>& from, std::vector<OutputStreamPlan>& into, size_t first,
                 size_t groupIndex, bool formatsMayDiffer) {
  for (size_t i = 0; i < from.size(); ++i) {
    OutputStreamPlan& stream = into[first + i];
    if (groupIndex == 0) {
      stream.description = from[i]->description();
    } else if (!formatsMayDiffer && !sameFormat(stream.description, from[i]->description())) {
      throw JoindleError("The " + std::string(kindName(stream.description.kind)) +
                         " format of a joined file differs from the first (-U 1 allows it) : " + from[i]->path());
    }
    stream.segments.push_back(std::move(from[i]));
  }
}

uint64_t countVideo(const SourceStream& video, uint32_t& frames) {
  uint64_t bytes = 0;
  uint64_t count = 0;
  SourceChunk chunk;
  for (auto cursor = video.chunks(); cursor->next(chunk);) {
    ++count;
    bytes += chunk.size;
  }
  if (count >= UINT32_MAX) throw JoindleError("Too many video frames : " + video.path());
  frames = static_cast<uint32_t>(count);
  return bytes;
}

}  // namespace

MuxPlan planMux(const JoindleArguments& args) {
  std::vector<Group> groups = groupSources(args.sources);
  const Group& first = groups.front();
  for (size_t g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    if (group.video.empty()) throw JoindleError("No video stream among the sources");
    if (group.video.size() > 1) {
      throw JoindleError("More than one video stream; a second video must be joined : " + group.video[1]->path());
    }
    if (g > 0 && (group.audio.size() != first.audio.size() || group.subtitles.size() != first.subtitles.size())) {
      throw JoindleError("A joined file does not have the streams of the first : " + group.video[0]->path());
    }
  }

  MuxPlan plan;
  plan.streams.resize(1 + first.audio.size() + first.subtitles.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    Group& group = groups[g];
    appendGroup(group.video, plan.streams, 0, g, args.formatsMayDiffer);
    appendGroup(group.audio, plan.streams, 1, g, args.formatsMayDiffer);
    appendGroup(group.subtitles, plan.streams, 1 + first.audio.size(), g, args.formatsMayDiffer);
  }

  const AviStreamHeader& video = plan.streams[0].description.header;
  if (video.rate == 0 || video.scale == 0) {
    throw JoindleError("The video stream has no frame rate : " + plan.streams[0].segments[0]->path());
  }
  for (OutputStreamPlan& stream : plan.streams) {
    AviStreamHeader& h = stream.description.header;
    // Bitmap-subtitle files carry no frame rate of their own; their packets are timed on the video's.
    if (stream.description.kind == StreamKind::Subtitle && (h.rate == 0 || h.scale == 0)) {
      h.rate = video.rate;
      h.scale = video.scale;
    }
    h.length = 0;
    h.suggestedBufferSize = 0;
    for (const auto& segment : stream.segments) {
      if (stream.description.kind != StreamKind::Video) {
        plan.sourceBytes += static_cast<uint64_t>(std::max<int64_t>(platform::sizeOfPath(segment->path()), 0));
      }
    }
  }
  for (const auto& segment : plan.streams[0].segments) {
    uint32_t frames = 0;
    plan.sourceBytes += countVideo(*segment, frames);
    plan.groupVideoFrames.push_back(frames);
  }
  return plan;
}

}  // namespace joindle
