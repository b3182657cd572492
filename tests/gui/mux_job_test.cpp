/*
 * Checks the functions under the form without any widgets: a job's slots become an argument list
 * for the process and a quoted command for display, and a program's output is reduced to a short
 * excerpt.
 */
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
  // Slot 2 is filled before slot 0 and slot 1 stays empty. The arguments follow slot order and
  // skip the gap.
  job.subtitles[2] = "/s/-o evil \"quoted\".quib";
  job.subtitles[0] = "/s/english.quib";
  const ProgramRun run = muxRun("/opt/pemu", job);
  EXPECT_EQ(run.arguments, (std::vector<std::string>{"/opt/pemu/vorn", "-v", "/films/my-older/movie.avi", "-s",
                                                     "/s/english.quib", "-s", "/s/-o evil \"quoted\".quib", "-a",
                                                     "/a/english.mp3", "-o", "/films/my-older/movie.pemu"}));
  EXPECT_EQ(run.workingFolder, "/films/my-older");
  // Quotes inside a path are escaped only in this text; the argument list above holds the path
  // unchanged.
  EXPECT_EQ(muxCommandText(job),
            "vorn -v \"/films/my-older/movie.avi\" -s \"/s/english.quib\" -s \"/s/-o evil \\\"quoted\\\".quib\" "
            "-a \"/a/english.mp3\" -o \"/films/my-older/movie.pemu\"");
  // Choosing again replaces the slot.
  job.subtitles[0] = "/s/french.quib";
  // Index 4 is the first subtitle: program, "-v", video, "-s", then the path.
  EXPECT_EQ(muxRun("/opt/pemu", job).arguments[4], "/s/french.quib");
  EXPECT_EQ(muxOutputFor("/x/a.b.c.avi"), "/x/a.b.c.pemu");
}

// What a message box shows of a program's output: the end, where a program gives its reason.
TEST(ProgramOutput, AnExcerptIsTheEndOfWhatWasPrinted) {
  // cut says that the start of the output was already lost, so the excerpt opens with "..." even
  // when its lines fit the limit.
  struct Case {
    const char* what;
    std::string output;
    bool cut;
    size_t lines;
    std::string excerpt;
  };
  // The two bytes of "é" are bytes 200 and 201, so a cut after 200 would split it. The excerpt
  // drops the whole character and ends at 199.
  const std::string longLine = std::string(199, 'x') + "\xC3\xA9" + "tail";  // "é" across the cut
  const std::vector<Case> cases = {
      {"nothing", "", false, 3, ""},
      {"blanks only", "\n \r\n\n", false, 3, ""},
      {"all of it", "one\r\ntwo\n\n", false, 3, "one\ntwo"},
      {"no line end", "one\ntwo", false, 3, "one\ntwo"},
      {"the last lines", "a\nb\nc\nd\ne\n", false, 3, "...\nc\nd\ne"},
      {"blank lines inside stay", "a\n\nb\n", false, 3, "a\n\nb"},
      {"a cut output", "rt of a line\nlast\n", true, 3, "...\nrt of a line\nlast"},
      {"a long line", longLine + "\n", false, 3, std::string(199, 'x') + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(outputExcerpt(c.output, c.cut, c.lines), c.excerpt) << c.what;
  EXPECT_EQ(endedText({{"/opt/pemu/vorn", "-v", "x.avi"}, "/"}, 1), "vorn ended with exit code 1.");
}

}  // namespace
