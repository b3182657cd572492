#include "gui/core/tool_runs.h"

#include <gtest/gtest.h>

namespace {

using namespace rendsy::core;

TEST(MuxJob, ArgumentsAndTextComeFromTheSlots) {
  MuxJob job;
  EXPECT_TRUE(job.empty());
  EXPECT_EQ(muxCommandText(job), "vorn");
  job.video = "/films/my-older/movie.avi";
  job.output = muxOutputFor(job.video);
  EXPECT_EQ(job.output, "/films/my-older/movie.pemu");
  job.audio[0] = "/a/english.mp3";
  job.subtitles[2] = "/s/-o evil \"quoted\".quib";
  job.subtitles[0] = "/s/english.quib";
  const ProgramRun run = muxRun("/opt/pemu", job);
  EXPECT_EQ(run.arguments, (std::vector<std::string>{"/opt/pemu/vorn", "-v", "/films/my-older/movie.avi", "-s",
                                                     "/s/english.quib", "-s", "/s/-o evil \"quoted\".quib", "-a",
                                                     "/a/english.mp3", "-o", "/films/my-older/movie.pemu"}));
  EXPECT_EQ(run.workingFolder, "/films/my-older");
  EXPECT_EQ(muxCommandText(job),
            "vorn -v \"/films/my-older/movie.avi\" -s \"/s/english.quib\" -s \"/s/-o evil \\\"quoted\\\".quib\" "
            "-a \"/a/english.mp3\" -o \"/films/my-older/movie.pemu\"");
  // Choosing again replaces the slot.
  job.subtitles[0] = "/s/french.quib";
  EXPECT_EQ(muxRun("/opt/pemu", job).arguments[4], "/s/french.quib");
  EXPECT_EQ(muxOutputFor("/x/a.b.c.avi"), "/x/a.b.c.pemu");
}

}  // namespace
