/*
 * Runs parseOptions over a small table whose rows point into one shared Storage object, then
 * compares the return code, the echoed text and the stored values. Each run goes through parse(),
 * which captures the output; a result of 0 means the words were taken, 1 that parsing stopped on a
 * refusal or the usage screen. The fixture zeroes the storage before a test, and tests that parse
 * repeatedly call SetUp() again where old values would disturb the next run. A second fixture adds
 * a scratch folder for options files, which are read at the point where --defaults names them.
 */
#include "checker/options/option_parser.h"

#include "tests/checker/captured_output.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A table with a row of every storage type, rows without a letter, a row without storage and a row of a type the
// parser cannot store.
struct Storage {
  int32_t count;
  float ratio;
  double scale;
  char mode;
  // A bool row stores into a 32-bit integer, not a C++ bool.
  int32_t strict;
  unsigned char key[kOptionHexBytes];
  // Each slot holds seven characters and the terminator; the row's size of 8 must agree with this
  // width.
  char names[kOptionSlotCount][8];
  char title[16];
  char optionsFile[256];
};
// It has to outlive every parse and keep its address, because kRows holds pointers to its fields.
Storage storage;

// The last column is the size of the storage for string rows, terminator included, so 16 allows 15
// characters. The unnamed first row and the closing OPT_LAST row do not appear on the usage
// screen.
const OptionRecord kRows[] = {
    {"", ' ', "", nullptr, OPT_NONE, 0},
    {"count", 'c', "a number", &storage.count, OPT_INT, 0},
    {"ratio", 'r', "a ratio|in two lines", &storage.ratio, OPT_FLOAT, 0},
    {"scale", kNoShortName, "a double", &storage.scale, OPT_DOUBLE, 0},
    {"mode", 'm', "one letter", &storage.mode, OPT_CHAR, 0},
    {"strict", 'b', "a bool", &storage.strict, OPT_BOOL, 0},
    {"key", 'k', "hex key", storage.key, OPT_HEX, 0},
    {"names", 'n', "many names", storage.names, OPT_MSTRING, 8},
    {"title", kNoShortName, "no letter", storage.title, OPT_STRING, 16},
    {"defaults", kNoShortName, "options file", storage.optionsFile, OPT_DEFAULT, 256},
    {"ignored", 'g', "no storage", nullptr, OPT_STRING, 0},
    {"odd", 'o', "a row of no storable type", &storage.count, OPT_NONE, 0},
    {"help", 'h', "", nullptr, OPT_HELP, 0},
    {"#", '#', "", nullptr, OPT_LAST, 0},
};
const OptionTable kTable = {kRows, "usage of the test table\n"};

struct Outcome {
  int result;
  std::string output;
};

// The first word stands for the program name, as in argv, so options begin at the second.
Outcome parse(std::vector<const char*> words) {
  CapturedOutput out;
  const int result = parseOptions(kTable, static_cast<int>(words.size()), words.data(), out.stream());
  return {result, out.text()};
}

class OptionsParser : public ::testing::Test {
 protected:
  // Zeroing works because Storage has only plain numbers and character arrays; it leaves each
  // string empty and each number 0.
  void SetUp() override { std::memset(&storage, 0, sizeof storage); }
};

TEST_F(OptionsParser, EchoesEveryTypeInItsOwnForm) {
  struct Case {
    std::vector<const char*> words;
    std::string output;
  };
  // Numbers are read as far as they go: " -7x" gives -7. A bool is true when its word begins with
  // "true" in either case, so "TRUEX" passes and "tru" does not.
  const Case cases[] = {
      {{"p", "-c", "42"}, " option --count = >42<\n"},
      {{"p", "-c", " -7x"}, " option --count = >-7<\n"},
      {{"p", "-c", "x"}, " option --count = >0<\n"},  // no number: the value stays
      {{"p", "-r", "1.5"}, " option --ratio = >1.500000<\n"},
      {{"p", "--scale", "2.25"}, " option --scale = >2.250000<\n"},
      {{"p", "-m", "xyz"}, " option --mode = >x<\n"},
      {{"p", "-b", "True"}, " option --strict = >true<\n"},
      {{"p", "-b", "TRUEX"}, " option --strict = >true<\n"},
      {{"p", "-b", "yes"}, " option --strict = >false<\n"},
      {{"p", "-b", "tru"}, " option --strict = >false<\n"},
      {{"p", "-n", "a", "-n", "b"}, " option --names[0] = >a<\n option --names[1] = >b<\n"},
      {{"p", "--title", "T"}, " option --title = >T<\n"},
      // An odd number of hex digits is padded with a '0'; the value word is then passed over.
      {{"p", "-k", "0aFF1"}, " option --key = >0x0AFF1000000000000000000000000000<\n"},
      // ... unless it begins with '-', when it is read as the next option.
      {{"p", "-k", "-c", "5"}, " option --key = >0x00000000000000000000000000000000<\n option --count = >5<\n"},
      // A row without storage passes over its word; its value is then a stray word.
      {{"p", "-g", "value", "-c", "1"}, " option --count = >1<\n"},
  };
  for (const Case& c : cases) {
    // Cases share the storage. Without this the "x" case, which leaves the count as it was, would
    // echo the -7 of the case before it.
    SetUp();
    const Outcome outcome = parse(c.words);
    EXPECT_EQ(outcome.result, 0) << c.words[1] << " " << c.words[2];
    EXPECT_EQ(outcome.output, c.output) << c.words[1] << " " << c.words[2];
  }
}

TEST_F(OptionsParser, StoresTypedValues) {
  // "--sc" is a shortened --scale, and "-3e2" is taken as its value despite the leading '-'. The
  // title has exactly 15 characters, the most its 16 bytes can hold.
  const Outcome outcome = parse({"p", "-c", "12", "-r", "0.5", "--sc", "-3e2", "-m", "q", "-b", "true", "-k",
                                 "0102030405060708090a0b0c0d0e0f10", "-n", "x", "--title", "fifteen chars.."});
  ASSERT_EQ(outcome.result, 0) << outcome.output;
  EXPECT_EQ(storage.count, 12);
  EXPECT_FLOAT_EQ(storage.ratio, 0.5f);
  EXPECT_DOUBLE_EQ(storage.scale, -300.0);
  EXPECT_EQ(storage.mode, 'q');
  EXPECT_EQ(storage.strict, 1);
  // The 32 digits are the pairs 01 to 10 in hexadecimal, so byte i holds i + 1, up to 16 in the
  // last one.
  for (int i = 0; i < kOptionHexBytes; ++i) EXPECT_EQ(storage.key[i], i + 1);
  EXPECT_STREQ(storage.names[0], "x");
  EXPECT_STREQ(storage.title, "fifteen chars..");
}

TEST_F(OptionsParser, RefusesWhatDoesNotFit) {
  // Kept in a named string because the case below stores only its pointer.
  const std::string hex33(33, 'a');
  struct Case {
    std::vector<const char*> words;
    std::string output;
  };
  // Each value is one character over its limit: 16 for 15, 8 for 7 and 33 for 32. The message
  // repeats the option as it was typed, long or short.
  const Case cases[] = {
      {{"p", "--title", "sixteen chars..."}, "Option value too long, parsing >--title<, maximum 15 characters.\n"},
      {{"p", "-n", "8 chars!"}, "Option value too long, parsing >-n<, maximum 7 characters.\n"},
      {{"p", "-k", hex33.c_str()}, "Option value too long, parsing >-k<, maximum 32 characters.\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    const Outcome outcome = parse(c.words);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.output, c.output);
  }
  EXPECT_STREQ(storage.names[0], "");
}

TEST_F(OptionsParser, MultiStringTakesTwelveValues) {
  std::vector<const char*> words = {"p"};
  const char* values[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  std::string echo;
  for (int i = 0; i < 12; ++i) {
    words.push_back("--names");
    words.push_back(values[i]);
    echo += " option --names[" + std::to_string(i) + "] = >" + values[i] + "<\n";
  }
  // Twelve values fill slots 0 to 11, and the last one must have arrived in names[11].
  Outcome outcome = parse(words);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.output, echo);
  EXPECT_STREQ(storage.names[11], "11");

  // The thirteenth value is given with the short letter, but the refusal names the long option.
  // The twelve before it are still echoed, since words are handled one after another.
  words.push_back("-n");
  words.push_back(values[12]);
  SetUp();
  outcome = parse(words);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.output, echo + "Too many --names options specified, maximum 12.\n");
}

// The Default column shows what the storage holds at the time. Type names are cut to six
// characters, a '|' in a description starts a second line, and an empty string or missing storage
// reads NULL. The float shows two decimals here but six in the echo, and the hex key stops after
// its last non-zero byte.
const char kTestUsageScreen[] =
    "usage of the test table\n"
    "-X --LONG_NAME            Type   Default Description\n"
    "-- ---------------------- ------ ------- ---------------------\n"
    "-c --count               |int   |     42| a number                             \n"
    "-r --ratio               |float |   1.50| a ratio                       \n"
    "                                        | in two lines                  \n"
    "   --scale               |double|  -2.25| a double                             \n"
    "-m --mode                |char  |       | one letter                           \n"
    "-b --strict              |bool  |   true| a bool                               \n"
    "-k --key                 |hex   | 0AFF10| hex key                              \n"
    "-n --names               |mstrin|      a| many names                           \n"
    "   --title               |string|   NULL| no letter                            \n"
    "   --defaults            |defaul|   NULL| options file                         \n"
    "-g --ignored             |string|   NULL| no storage                           \n"
    "-o --odd                 |none  |       | a row of no storable type            \n"
    "-h --help                |help  |       |                                      \n";

TEST_F(OptionsParser, UsageScreenShowsCurrentValues) {
  // The help option comes last so that the values set before it appear on the screen; it ends the
  // parse with 1 although nothing was wrong.
  const Outcome outcome =
      parse({"p", "-c", "42", "-r", "1.5", "--scale", "-2.25", "-b", "true", "-k", "0aff10", "-n", "a", "-h"});
  EXPECT_EQ(outcome.result, 1);
  const std::string echo =
      " option --count = >42<\n option --ratio = >1.500000<\n option --scale = >-2.250000<\n"
      " option --strict = >true<\n option --key = >0x0AFF1000000000000000000000000000<\n"
      " option --names[0] = >a<\n";
  EXPECT_EQ(outcome.output, echo + kTestUsageScreen);
}

// The text depends on the storage at the time of the call, so a test must call this before
// changing the values that its parse left behind.
std::string usageScreen() {
  CapturedOutput out;
  printOptionUsage(kTable, out.stream());
  return out.text();
}

TEST_F(OptionsParser, UnrecognizedTypeShowsTheUsage) {
  // The letter does match a row, and that row has storage, but its OPT_NONE type makes the parser
  // treat it as unrecognized.
  const Outcome outcome = parse({"p", "-o", "1"});
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.output, "Unrecognized option >-o<.\n" + usageScreen());
}

class OptionsParserFiles : public OptionsParser {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = folder_.file(name);
    // Binary mode keeps "\r\n" and "\n" as given on every platform. The temporary stream closes at
    // the end of the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ScratchFolder folder_;
};

TEST_F(OptionsParserFiles, ReadsOptionsFromAFile) {
  // Since -b takes "-m" as its value, the "z" is left as a stray word and the mode is never set.
  // The last word needs no line end after it.
  const std::string file = write("a.opt", "-c 7\n-b\ttrue -m z\r\n-n one");
  const Outcome outcome = parse({"p", "--defaults", file.c_str(), "-r", "2"});
  EXPECT_EQ(outcome.result, 0);
  // A tab belongs to its word: "-b\ttrue" is the option -b with the value "-m".
  EXPECT_EQ(outcome.output, " option --defaults = >" + file + "<\nReading options from >" + file +
                                "<\n option --count = >7<\n option --strict = >false<\n option --names[0] = >one<\n"
                                "Done parsing >" +
                                file + "<.\n option --ratio = >2.000000<\n");
  EXPECT_EQ(storage.count, 7);
  EXPECT_EQ(storage.mode, '\0');
}

TEST_F(OptionsParserFiles, OneWordFileShowsTheUsageAndStops) {
  const std::string file = write("one.opt", "-c\n");
  // The usage screen ends the whole parse, not just the file: the "-c 3" behind it is not reached,
  // and the count stays 0.
  const Outcome outcome = parse({"p", "--defaults", file.c_str(), "-c", "3"});
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.output,
            " option --defaults = >" + file + "<\nReading options from >" + file + "<\n" + usageScreen());
  EXPECT_EQ(storage.count, 0);
}

TEST_F(OptionsParserFiles, MissingFileIsPassedOver) {
  const std::string file = folder_.file("missing.opt");
  // No "Reading options" line appears and the closing line has an empty name, but the parse goes
  // on to "-c 3". A folder given as the file is handled the same way.
  const Outcome outcome = parse({"p", "--defaults", file.c_str(), "-c", "3"});
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.output, " option --defaults = >" + file + "<\nDone parsing ><.\n option --count = >3<\n");
  const Outcome folder = parse({"p", "--defaults", folder_.path().c_str()});
  EXPECT_EQ(folder.result, 0);
  EXPECT_EQ(folder.output, " option --defaults = >" + folder_.path() + "<\nDone parsing ><.\n");
}

TEST_F(OptionsParserFiles, NestedFilesAreReadInPlace) {
  const std::string inner = write("inner.opt", "-c 2 -b true");
  // The inner file is read in the middle of the outer one: its "-c 2" replaces the earlier 1, and
  // the outer file then resumes with "-m k".
  const std::string outer = write("outer.opt", "-c 1 --defaults " + inner + " -m k");
  const Outcome outcome = parse({"p", "--defaults", outer.c_str()});
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.output, " option --defaults = >" + outer + "<\nReading options from >" + outer +
                                "<\n option --count = >1<\n option --defaults = >" + inner +
                                "<\nReading options from >" + inner +
                                "<\n option --count = >2<\n option --strict = >true<\nDone parsing >" + inner +
                                "<.\n option --mode = >k<\nDone parsing >" + outer + "<.\n");
  EXPECT_EQ(storage.count, 2);
}

TEST_F(OptionsParserFiles, NestingEndsAtEightFiles) {
  // f1 to f8 each name the next file; f9 names none. Eight files from f2 on are read; nine from f1 are not.
  std::vector<std::string> files(10);
  // Index 0 stays unused so that files[i] is the path of file i.
  for (int i = 1; i <= 9; ++i) files[i] = folder_.file("f" + std::to_string(i) + ".opt");
  for (int i = 1; i <= 8; ++i) write("f" + std::to_string(i) + ".opt", "--defaults " + files[i + 1] + " -c 1\n");
  write("f9.opt", "-c 9 -m x\n");

  Outcome outcome = parse({"p", "--defaults", files[2].c_str()});
  EXPECT_EQ(outcome.result, 0) << outcome.output;
  // Each outer file sets its count after the file it names has returned, so the 9 from f9 is
  // overwritten by 1. The mode 'x', set only in f9, shows that the innermost file was read.
  EXPECT_EQ(storage.count, 1);
  EXPECT_EQ(storage.mode, 'x');

  SetUp();
  outcome = parse({"p", "--defaults", files[1].c_str()});
  EXPECT_EQ(outcome.result, 1);
  const std::string refusal = "Options files nested deeper than 8, not reading >" + files[9] + "<.\n";
  // Guards the subtraction below, which would wrap round if the output were shorter than the
  // refusal.
  ASSERT_GE(outcome.output.size(), refusal.size());
  // The refusal is the very end of the output: no "Done parsing" line follows, so the failure
  // stops the outer files too.
  EXPECT_EQ(outcome.output.substr(outcome.output.size() - refusal.size()), refusal);
  EXPECT_EQ(storage.mode, '\0');

  // A file that names itself stops the same way.
  const std::string self = write("self.opt", "-c 4 --defaults " + folder_.file("self.opt") + "\n");
  SetUp();
  outcome = parse({"p", "--defaults", self.c_str()});
  EXPECT_EQ(outcome.result, 1);
  // The count precedes --defaults in the file, so it is stored before the nesting limit is hit.
  EXPECT_EQ(storage.count, 4);
}

TEST_F(OptionsParserFiles, KeepsSixtyFourWordsOfAFile) {
  std::string text;
  // 31 pairs make 62 words, with 30 as the last count.
  for (int i = 0; i < 31; ++i) text += "-c " + std::to_string(i) + "\n";
  text += "-b true -c 99\n";  // words 63 and 64, then a 65th and 66th that are not kept
  const std::string file = write("long.opt", text);
  const Outcome outcome = parse({"p", "--defaults", file.c_str()});
  EXPECT_EQ(outcome.result, 0) << outcome.output;
  // The 99 is dropped without an error, while strict shows that the pair at the limit was still
  // used.
  EXPECT_EQ(storage.count, 30);
  EXPECT_EQ(storage.strict, 1);
}

}  // namespace
