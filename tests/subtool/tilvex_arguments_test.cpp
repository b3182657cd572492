/*
 * Checks how parseTilvexArguments turns the command line into settings: two file names in fixed
 * places, then options told apart by their text and not their position. A table covers orders,
 * repeats and near-miss keywords, and the other tests cover the argument count, its messages and
 * the settings report.
 */
#include "subtool/tilvex_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(TilvexArguments, OptionalArgumentsInAnyOrderLaterOnesWin) {
  struct Case {
    std::vector<std::string> options;
    std::string folder;
    int32_t palMode;
    int32_t paletteMode;
    bool reposition;
  };
  // The first row shows the defaults that later rows build on: no folder, PAL mode 2, palette mode
  // 0, no repositioning. A repeated kind of option replaces the earlier one, so PALMODE1 followed
  // by PALMODE2 ends at 2.
  const Case cases[] = {
      {{}, "", 2, 0, false},
      {{"C:\\bmp\\", "PALMODE1", "VELDMOR2", "REPOS"}, "C:\\bmp\\", 1, 2, true},
      {{"REPOS", "VELDMOR2", "PALMODE1", "C:\\bmp\\"}, "C:\\bmp\\", 1, 2, true},
      {{"VELDMOR2", "C:\\bmp\\"}, "C:\\bmp\\", 2, 2, false},
      {{"C:\\one\\", "C:\\two\\"}, "C:\\two\\", 2, 0, false},
      {{"PALMODE1", "PALMODE2"}, "", 2, 0, false},
      {{"VELDMOR4", "VELDMOR1"}, "", 2, 1, false},
      {{"VELDMOR3"}, "", 2, 3, false},
      // Keywords are compared whole and with case; anything else is the folder.
      {{"palmode1"}, "palmode1", 2, 0, false},
      {{"VELDMOR5"}, "VELDMOR5", 2, 0, false},
      {{"VELDMOR0"}, "VELDMOR0", 2, 0, false},
      {{"REPOS "}, "REPOS ", 2, 0, false},
      {{"/tmp/bmp/", "PALMODE1", "VELDMOR4", "REPOS"}, "/tmp/bmp/", 1, 4, true},
  };
  for (const Case& c : cases) {
    // The two file names come first in each case; only what follows them varies.
    std::vector<std::string> arguments{"movie.sub", "movie.quib"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const TilvexArguments parsed = parseTilvexArguments(arguments);
    SCOPED_TRACE(testing::PrintToString(c.options));
    ASSERT_EQ(parsed.problem, TilvexArgumentProblem::None);
    EXPECT_EQ(parsed.settings.timecodeFile, "movie.sub");
    EXPECT_EQ(parsed.settings.subtitleFile, "movie.quib");
    EXPECT_EQ(parsed.settings.bitmapFolder, c.folder);
    EXPECT_EQ(parsed.settings.palMode, c.palMode);
    EXPECT_EQ(parsed.settings.paletteMode, c.paletteMode);
    EXPECT_EQ(parsed.settings.reposition, c.reposition);
  }
}

TEST(TilvexArguments, TwoToSixArgumentsAreAccepted) {
  const std::vector<std::string> seven{"a", "b", "c", "d", "e", "f", "g"};
  for (size_t count = 0; count <= seven.size(); ++count) {
    // Takes the first count entries: 0 and 1 are too few, 2 to 6 pass, 7 is too many. From "c" on,
    // the letters match no keyword, so they parse as folders and cannot cause another problem.
    const auto parsed = parseTilvexArguments(std::span(seven).first(count));
    const TilvexArgumentProblem expected = count < 2   ? TilvexArgumentProblem::NotEnough
                                           : count > 6 ? TilvexArgumentProblem::TooMany
                                                       : TilvexArgumentProblem::None;
    EXPECT_EQ(parsed.problem, expected) << count;
  }
  EXPECT_EQ(tilvexArgumentMessage(TilvexArgumentProblem::NotEnough), "Not enough parameter");
  EXPECT_EQ(tilvexArgumentMessage(TilvexArgumentProblem::TooMany), "To many parameter");
}

TEST(TilvexArguments, ReportsTheSettingsOfTheGuisTwoArguments) {
  const auto parsed = parseTilvexArguments(std::vector<std::string>{"C:\\subs\\movie.sub", "movie.quib"});
  EXPECT_EQ(tilvexSettingsReport(parsed.settings),
            (std::vector<std::string>{"Timecode file: C:\\subs\\movie.sub", "Subtitle file: movie.quib",
                                      "Bitmap file path: ", "PAL Mode: 2", "VELDMOR Mode: 0", "REPOS Mode: 0"}));
}

}  // namespace
