/*
 * Checks how the command line of the checker is parsed, from words to stored values, echoed text
 * and return code. The values land in one global set of options that outlives a call, so a test
 * that goes straight to the option table has to set the defaults first. parseOptions applies a
 * table to the words; parseCheckerOptions also resets the defaults and insists on an input file.
 * Printed text is caught in a memory stream and compared exactly, since the echo of accepted
 * options and the error messages are part of what is tested.
 */
#include "checker/options/checker_options.h"

#include "tests/checker/captured_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compared byte for byte, including the spaces that pad the lines. The default column depends on
// what the options hold at the time: an empty text shows as NULL and the profile as HT, so a value
// left by an earlier test would change the screen.
const char kCheckerUsageScreen[] =
    " usage:\n"
    "  vettle [<options>]\n"
    "where <options> is any of <-X> or <--LONGNAME>.\n"
    "<options> may also be placed in \"default.opt\" or the file indicated by the\n"
    "<-d> argument.\n"
    "\n"
    "-X --LONG_NAME            Type   Default Description\n"
    "-- ---------------------- ------ ------- ---------------------\n"
    "-i --infile              |string|   NULL| input file (.raw, .avi, .m4v)        \n"
    "-s --stats               |string|   NULL| stats file (.xls, .txt)              \n"
    "-q --qa                  |string|   NULL| filename (.txt)                      \n"
    "-e --error               |flag  |       | errors in bitstream                  \n"
    "-p --profile             |string|     HT| support (HH,PT,HT,HD) profile        \n"
    "-v --vbv                 |flag  |       | force vbv check                      \n"
    "-f --fast                |flag  |       | fast mode                            \n"
    "-d --default             |defaul|       | defaults filename (.opt)             \n"
    "-h --help                |help  |       | print this help screen               \n";

struct CheckerTableOutcome {
  int result;
  std::string output;
};

// Runs the table parser alone, without the rule that an input file is needed; that is why rows
// with only a profile or a flag can return 0.
CheckerTableOutcome parseWithCheckerTable(std::vector<const char*> words) {
  // Resets the shared options first, so that the outcome of a row does not depend on the rows or
  // tests before it.
  setCheckerOptionDefaults();
  checkerOptions.qa[0] = '\0';  // not one of the defaults, but the usage screens below expect it empty
  CapturedOutput out;
  const int result = parseOptions(checkerOptionTable, static_cast<int>(words.size()), words.data(), out.stream());
  return {result, out.text()};
}

TEST(OptionsParserCheckerTable, TableCommandLines) {
  // The two lengths lie on either side of the limit: 255 characters are accepted and 256 refused.
  // Both strings are declared before the table because its rows keep only pointers to their text.
  const std::string longPath(255, 'p');
  const std::string tooLongPath(256, 'p');
  struct Case {
    std::vector<const char*> words;
    int result;
    std::string output;
  };
  // The echo follows the order of the words, not of the table: "-f" before "-e" prints fast before
  // error. Options accepted before a mistake have been echoed already, so "-i a --profile" gives
  // the infile line and then the error. A bare "--" is refused although an empty text would be a
  // prefix of any name. The profile's text is not checked here, only its length: 11 characters
  // pass and 12 do not.
  const Case cases[] = {
      {{"vettle.dll", "-i", "a.avi", "-p", "HD"}, 0, " option --infile = >a.avi<\n option --profile = >HD<\n"},
      // Long names match by prefix; the first row that begins with the text wins.
      {{"vettle.dll", "--pro", "HD"}, 0, " option --profile = >HD<\n"},
      {{"vettle.dll", "--p", "HD"}, 0, " option --profile = >HD<\n"},
      {{"vettle.dll", "--inf", "x"}, 0, " option --infile = >x<\n"},
      // Only the second character of a short option counts.
      {{"vettle.dll", "-vx"}, 0, " option --vbv = >true<\n"},
      // Words that do not begin with '-' are passed over.
      {{"vettle.dll", "x", "-f", "#", "-e"}, 0, " option --fast = >true<\n option --error = >true<\n"},
      {{"vettle.dll", "--"}, 1, "Unmatched option [--]\n\n"},
      {{"vettle.dll", "--zz", "1"}, 1, "Unmatched option [--zz]\n\n"},
      {{"vettle.dll", "-z"}, 1, "Unmatched option [-z]\n\n"},
      {{"vettle.dll", "--#"}, 1, "Unmatched option [--#]\n\n"},
      {{"vettle.dll", "-p"}, 1, "Not enough options specified, parsing >-p<.\n"},
      {{"vettle.dll", "-i", "a", "--profile"},
       1,
       " option --infile = >a<\nNot enough options specified, parsing >--profile<.\n"},
      {{"vettle.dll", "-h"}, 1, kCheckerUsageScreen},
      {{"vettle.dll"}, 1, kCheckerUsageScreen},
      // Values longer than their storage are refused, not cut.
      {{"vettle.dll", "-p", "HDHDHDHDHDH"}, 0, " option --profile = >HDHDHDHDHDH<\n"},
      {{"vettle.dll", "-p", "HDHDHDHDHDHD"}, 1, "Option value too long, parsing >-p<, maximum 11 characters.\n"},
      {{"vettle.dll", "-i", longPath.c_str()}, 0, " option --infile = >" + longPath + "<\n"},
      {{"vettle.dll", "-i", tooLongPath.c_str()}, 1, "Option value too long, parsing >-i<, maximum 255 characters.\n"},
  };
  for (const Case& c : cases) {
    const CheckerTableOutcome outcome = parseWithCheckerTable(c.words);
    // The last word is added to the message to show which row failed.
    EXPECT_EQ(outcome.result, c.result) << c.words.back();
    EXPECT_EQ(outcome.output, c.output) << c.words.back();
  }
}

// Mixes long and short forms in one command line and reads the values back from the global
// options. Fast is not given and must stay 0, which shows that the neighbouring flags do not touch
// it.
TEST(OptionsParserCheckerTable, ValuesReachTheirStorage) {
  const CheckerTableOutcome outcome =
      parseWithCheckerTable({"vettle.dll", "--infile", "in.avi", "-s", "s.txt", "-q", "q.txt", "-e", "-p", "PT", "-v"});
  ASSERT_EQ(outcome.result, 0) << outcome.output;
  EXPECT_STREQ(checkerOptions.infile, "in.avi");
  EXPECT_STREQ(checkerOptions.stats, "s.txt");
  EXPECT_STREQ(checkerOptions.qa, "q.txt");
  EXPECT_STREQ(checkerOptions.profile, "PT");
  EXPECT_EQ(checkerOptions.error, 1);
  EXPECT_EQ(checkerOptions.vbv, 1);
  EXPECT_EQ(checkerOptions.fast, 0);
}

// The first call sets every value the second one leaves out, so whatever remains afterwards was
// not reset.
TEST(OptionsParserCheckerTable, CallsStartFromTheDefaults) {
  {
    const char* first[] = {"vettle.dll", "-i", "a.avi", "-p", "HD", "-e", "-f", "-v", "-s", "st", "-q", "qa"};
    CapturedOutput out;
    ASSERT_EQ(parseCheckerOptions(12, first, out.stream()), 0) << out.text();
  }
  const char* second[] = {"vettle.dll", "-i", "b.avi"};
  CapturedOutput out;
  ASSERT_EQ(parseCheckerOptions(3, second, out.stream()), 0) << out.text();
  EXPECT_STREQ(checkerOptions.infile, "b.avi");
  EXPECT_STREQ(checkerOptions.profile, "HT");
  EXPECT_STREQ(checkerOptions.stats, "");
  // The three flags are 0 or 1, so a sum of 0 means that none of them is left set.
  EXPECT_EQ(checkerOptions.error + checkerOptions.fast + checkerOptions.vbv, 0);
  EXPECT_STREQ(checkerOptions.qa, "qa");  // the one value a call does not reset
}

// The missing file is noticed only after the words have been parsed, so the accepted profile is
// echoed before the error appears.
TEST(OptionsParserCheckerTable, NeedsAnInputFile) {
  const char* words[] = {"vettle.dll", "-p", "HD"};
  CapturedOutput out;
  EXPECT_EQ(parseCheckerOptions(3, words, out.stream()), 1);
  EXPECT_EQ(out.text(), " option --profile = >HD<\nInput filename not specified.\n");
}

TEST(OptionsParserCheckerTable, UsageScreen) {
  setCheckerOptionDefaults();
  // Clears what an earlier test may have stored: the defaults leave this value alone, and the
  // screen would show it in place of NULL.
  checkerOptions.qa[0] = '\0';
  CapturedOutput out;
  printOptionUsage(checkerOptionTable, out.stream());
  EXPECT_EQ(out.text(), kCheckerUsageScreen);
}

}  // namespace
