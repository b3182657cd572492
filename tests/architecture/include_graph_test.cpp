// Every product source includes only headers of units its own unit may use.

#include "tests/architecture/include_graph.h"

#include <gtest/gtest.h>

namespace {

// ADD_FAILURE does not end the test, so one run lists every forbidden include in the tree. An
// empty result is the only way to pass.
TEST(IncludeGraph, EverySourceIncludesOnlyWhatItsUnitMayUse) {
  const std::vector<archtest::IncludeProblem> problems = archtest::treeIncludeProblems(PEMU_SOURCE_DIR);
  for (const archtest::IncludeProblem& p : problems) {
    ADD_FAILURE() << p.file << ": #include \"" << p.included << "\": " << p.message;
  }
}

// Each row passes one line as the whole text of an imagined file, so nothing is read from disk and
// the expected count is 0 or 1. Rows with 0 cover direct permission, permission through other
// units, a header beside the file, a file in no unit and an angle-bracket include.
TEST(IncludeGraph, ForbiddenAndUnknownIncludesAreFound) {
  struct Case {
    const char* file;
    const char* line;
    size_t problems;
  } cases[] = {
      {"subtool/tilvex_run.cpp", "#include \"muxer/media_generator.h\"", 1},        // the tool without the muxer
      {"subtool/tilvex_run.cpp", "#include \"muxer/subtitles/quib_packet.h\"", 0},  // but with the Quib coder
      {"subtool/bmp4.cpp", "#include \"avi/avi_file.h\"", 1},                       // subtitle files need no AVI
      {"avi/riff.cpp", "#include \"support/utf8.h\"", 1},
      {"avi/riff.cpp", "  #  include \"riff.h\"", 0},  // beside the file
      {"joindle/joindle.cpp", "#include \"project/menu_node.h\"", 1},
      {"muxer/title_writer.cpp", "#include \"platform/file.h\"", 0},  // through project and support
      {"muxer/title_writer.cpp", "#include \"nowhere/thing.h\"", 1},
      {"checker/x.cpp", "#include \"decoder/nubra.h\"", 0},
      {"decoder/x.cpp", "#include \"checker/y.h\"", 1},
      {"gui/forms/x.cpp", "#include \"subtool/timecode_file.h\"", 0},
      {"gui/core/x.cpp", "#include \"muxer/media_generator.h\"", 1},
      {"tools/avitool/avitool.cpp", "#include \"muxer/media_generator.h\"", 0},  // tools link freely
      {"muxer/x.cpp", "#include <ft2build.h>", 0},
  };
  for (const Case& c : cases) {
    // Only the number of problems is compared, so the wording of a message can change without
    // touching the table.
    EXPECT_EQ(archtest::includeProblems(c.file, c.line).size(), c.problems) << c.file << ": " << c.line;
  }
}

// Several paths lie below a shorter prefix that names another unit, such as
// "subtool/timecode_file.h" below "subtool/". They would get the wrong unit if the first match or
// the shortest one won.
TEST(IncludeGraph, UnitsByPath) {
  EXPECT_EQ(archtest::unitOf("muxer/subtitles/quib_packet.h"), "quib");
  EXPECT_EQ(archtest::unitOf("muxer/subtitles/subtitle_builder.h"), "muxer");
  EXPECT_EQ(archtest::unitOf("subtool/timecode_file.h"), "subtitle_files");
  EXPECT_EQ(archtest::unitOf("subtool/tilvex_run.h"), "subtool");
  EXPECT_EQ(archtest::unitOf("platform/text_raster/font_match.h"), "text_raster");
  EXPECT_EQ(archtest::unitOf("checker/options/option_parser.h"), "option_parser");
  EXPECT_EQ(archtest::unitOf("tools/avitool/avitool.cpp"), "");
}

}  // namespace
