// The argument vectors the muxer builds, and the ones it never builds.
#include "joindle/arguments.h"
#include "joindle/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using joindle::JoindleArguments;
using joindle::JoindleError;
using joindle::SourceRole;

// Takes the words by value so that it can put a program name in front, as in a real argv; the
// tests then list only the options.
JoindleArguments parse(std::vector<const char*> words) {
  words.insert(words.begin(), "joindle.dll");
  return joindle::parseJoindleArguments(static_cast<int>(words.size()), words.data());
}

TEST(JoindleArguments, TitleWriterVector) {
  // Mixes numbered and plain selectors with repeated and single options, so the checks below can
  // tell which of them keep their order and which set a flag.
  const JoindleArguments args = parse({"-o",   "out.pemu", "-W", "1",      "-v", "v.avi",  "--a0", "v.avi",
                                       "--a3", "v.avi",    "-a", "a.mp3",  "-b", "s.quib", "--b1", "t.pemu",
                                       "-U",   "1",        "-M", "m1.bin", "-M", "m2.bin", "-h",   "headerChunk.tmp"});
  EXPECT_EQ(args.output, "out.pemu");
  EXPECT_TRUE(args.openDml);
  EXPECT_TRUE(args.formatsMayDiffer);
  EXPECT_FALSE(args.append);
  EXPECT_FALSE(args.menuVideo);
  // -M may be repeated, and its files keep the order in which they were given.
  EXPECT_EQ(args.metadataFiles, (std::vector<std::string>{"m1.bin", "m2.bin"}));
  EXPECT_EQ(args.headerChunkFile, "headerChunk.tmp");
  struct Expected {
    SourceRole role;
    int index;
    const char* path;
  };
  // The index is -1 where the option carries no number, as in -a, and otherwise the number itself,
  // as 3 in --a3. Sources stay in command-line order across all kinds, and the same file may
  // appear more than once.
  const Expected expected[] = {{SourceRole::Video, -1, "v.avi"},     {SourceRole::Audio, 0, "v.avi"},
                               {SourceRole::Audio, 3, "v.avi"},      {SourceRole::Audio, -1, "a.mp3"},
                               {SourceRole::Subtitle, -1, "s.quib"}, {SourceRole::Subtitle, 1, "t.pemu"}};
  // Must hold before the loop, which indexes the expected table by the position of each source.
  ASSERT_EQ(args.sources.size(), std::size(expected));
  for (size_t i = 0; i < args.sources.size(); ++i) {
    EXPECT_EQ(args.sources[i].role, expected[i].role) << i;
    EXPECT_EQ(args.sources[i].streamIndex, expected[i].index) << i;
    EXPECT_EQ(args.sources[i].path, expected[i].path) << i;
  }
}

TEST(JoindleArguments, HeaderMenuAndJoinVectors) {
  // The -m switch sets menuVideo, and the file to remux is an ordinary source with a role of its
  // own.
  const JoindleArguments menu = parse(
      {"-o", "headMenu.avi", "--remux", "menu.avi", "-b", "headMenuSubtitle.avi", "-m", "1", "-U", "1", "-W", "1"});
  EXPECT_TRUE(menu.menuVideo);
  ASSERT_EQ(menu.sources.size(), 2u);
  EXPECT_EQ(menu.sources[0].role, SourceRole::Remux);

  // The -j switch turns on appending, while --joinFile only adds a source with the role JoinFile.
  const JoindleArguments join = parse({"-o", "o", "-W", "1", "--remux", "a.avi", "--joinFile", "b.avi", "-j", "1"});
  EXPECT_TRUE(join.append);
  ASSERT_EQ(join.sources.size(), 2u);
  EXPECT_EQ(join.sources[1].role, SourceRole::JoinFile);
  // The value counts and not the mere presence of the option: -W 0 leaves openDml off.
  EXPECT_FALSE(parse({"-o", "o", "-W", "0", "-v", "v.avi"}).openDml);
}

TEST(JoindleArguments, RefusedVectors) {
  // Covers unknown options, malformed selectors, missing or empty values and incomplete commands.
  // Giving -o or -h twice is refused, unlike -M, which collects its files.
  const std::vector<std::vector<const char*>> refused = {
      {"-o", "o", "-x", "1", "-v", "v.avi"},  // unknown option
      {"-o", "o", "-v"},                      // missing value
      {"-o", "o", "-v", "v.avi", "-W", "2"},  // a switch is 0 or 1
      {"-o", "o", "--a", "a.mp3"},            // selector without number
      {"-o", "o", "--a1x", "a.mp3"},          // selector with a tail
      {"-o", "o", "--c1", "a.mp3"},           // no such kind
      {"-o", "a", "-o", "b", "-v", "v.avi"},  // two outputs
      {"-v", "v.avi"},                        // no output
      {"-o", "o", "-W", "1"},                 // no source
      {"-o", "o", "-v", "v.avi", "-h", "a", "-h", "b"},
      {"-o", "", "-v", "v.avi"},  // empty path
  };
  for (const auto& words : refused) {
    std::string line;
    for (const char* w : words) line += std::string(w) + " ";
    // Names the whole command line in a failure, since the loop goes on to the next vector after
    // one that did not throw.
    SCOPED_TRACE(line);
    EXPECT_THROW(parse(words), JoindleError);
  }
}

}  // namespace
