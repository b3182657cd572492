#include "joindle/joindle.h"

#include "joindle/arguments.h"
#include "joindle/error.h"
#include "joindle/interleaver.h"
#include "joindle/mux_plan.h"
#include "joindle/output/avi_writer.h"
#include "joindle/output/output_file.h"
#include "platform/file.h"
#include "platform/replacement_file.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

namespace joindle {

namespace {

constexpr int kProgressTotal = 100;

// Reports each whole percent once, the last one only when the file is complete.
class ProgressReporter {
 public:
  ProgressReporter(ProgressCallback callback, void* context, uint64_t totalBytes)
      : callback_(callback), context_(context), total_(std::max<uint64_t>(totalBytes, 1)) {}

  void copied(uint64_t bytes) {
    const int percent = static_cast<int>(std::min<uint64_t>(bytes * kProgressTotal / total_, kProgressTotal - 1));
    advanceTo(percent);
  }
  void done() { advanceTo(kProgressTotal); }

 private:
  void advanceTo(int percent) {
    while (reported_ < percent) {
      ++reported_;
      if (callback_) callback_(context_, reported_, kProgressTotal, nullptr);
    }
  }

  ProgressCallback callback_;
  void* context_;
  uint64_t total_;
  int reported_ = 0;
};

void requireFile(const std::string& path) {
  // A folder exists, but is no file; a FIFO, device or socket is never read: opening one could wait for ever.
  if (!platform::isRegularOrDeviceFile(path) && !platform::isDirectory(path)) {
    throw JoindleError("Input file does not exist : " + path);
  }
  if (!platform::isRegularFile(path)) throw JoindleError("Input file is not a plain file : " + path);
}

// Room in the super index for every part the output can need: a part is closed only when the next chunk would
// pass the limit, so two neighbouring parts together always pass it.
uint32_t superIndexCapacity(uint64_t sourceBytes, uint64_t partLimit) {
  const uint64_t parts = 2 * (sourceBytes + sourceBytes / 2) / std::max<uint64_t>(partLimit, 1) + 4;
  return static_cast<uint32_t>(std::clamp<uint64_t>(parts, 16, 1u << 20));
}

void mux(const JoindleArguments& args, const JoindleSettings& settings, ProgressCallback callback, void* context) {
  for (const SourceArgument& source : args.sources) requireFile(source.path);
  for (const std::string& path : args.metadataFiles) requireFile(path);
  if (!args.headerChunkFile.empty()) requireFile(args.headerChunkFile);
  // The output replaces (or grows) the file of its name: that must never be a file the run reads.
  std::vector<std::string> inputs = args.metadataFiles;
  for (const SourceArgument& source : args.sources) inputs.push_back(source.path);
  if (!args.headerChunkFile.empty()) inputs.push_back(args.headerChunkFile);
  for (const std::string& input : inputs) {
    if (platform::isSameExistingFile(input, args.output)) {
      throw JoindleError("The output is one of the inputs : " + args.output);
    }
  }
  if (args.append && !platform::isRegularOrDeviceFile(args.output)) {
    throw JoindleError("The output to append to does not exist : " + args.output);
  }

  MuxPlan plan = planMux(args);
  std::vector<StreamDescription> descriptions;
  for (const OutputStreamPlan& stream : plan.streams) descriptions.push_back(stream.description);

  AviLayout layout;
  layout.openDml = args.openDml;
  layout.partSizeLimit = settings.partSizeLimit;
  layout.superIndexCapacity = superIndexCapacity(plan.sourceBytes, settings.partSizeLimit);

  OutputFile file(args.output, args.append);
  AviWriter writer(file, std::move(descriptions), layout);
  writer.begin(args.metadataFiles, args.headerChunkFile);

  ProgressReporter progress(callback, context, plan.sourceBytes);
  InterleaveOptions options;
  options.menuVideo = args.menuVideo;
  options.progress = [&](uint64_t bytes) { progress.copied(bytes); };
  interleave(plan, writer, file, options);

  for (size_t i = 0; i < plan.streams.size(); ++i) {
    const auto& segments = plan.streams[i].segments;
    StreamDescription& description = writer.streams()[i];
    if (!segments.empty()) {
      segments.front()->updateFormat(description, writer.chunkCount(i), writer.streamBytes(i), writer.largestChunk(i));
    }
  }
  writer.finish();
  file.commit();
  progress.done();
}

}  // namespace

int runJoindle(int argc, const char* const* argv, ProgressCallback callback, void* context,
               const JoindleSettings& settings) {
  std::string failure;
  try {
    mux(parseJoindleArguments(argc, argv), settings, callback, context);
    return 0;
  } catch (const JoindleError& error) {
    failure = error.what();
  } catch (const std::bad_alloc&) {
    failure = "Out of memory";
  } catch (const std::exception& error) {
    failure = std::string("Unexpected failure: ") + error.what();
  } catch (...) {
    failure = "Unexpected failure";
  }
  if (callback) callback(context, 0, 0, failure.c_str());
  return 1;
}

}  // namespace joindle
