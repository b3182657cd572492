#pragma once
// A media generator that loads the recording muxing library and runs in a scratch folder of its own: project
// locations and work files are relative to that folder, and every argument vector the library is given is
// recorded there.

#include "muxer/media_generator.h"
#include "tests/muxer/generator_test_support.h"
#include "tests/platform/test_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class GeneratorFixture : public ::testing::Test {
 protected:
  GeneratorFixture();

  // Copies a file of tests/data into the scratch folder under the name.
  void copyData(const std::string& dataFile, const std::string& name) const;
  // A Quib subtitle file of the five subtitles of a small SRT file, for a 176 x 144 frame.
  void makeQuib(const std::string& name) const;
  void writeProject(const std::string& text, const std::string& name = "p.xml") const;
  std::vector<std::string> runs() const { return gentest::recordedRuns(folder_.file("record.txt")); }
  // Runs the generator on "p.xml" into "out.pemu" with an empty work folder and no header menu. Gives the
  // message of the PemuException the run ends with, or nullopt when it succeeds; what it printed on standard
  // output and standard error (where the generator logs while no log file is set) is kept in out_ and err_.
  std::optional<std::string> generate();

  ScratchFolder folder_;
  gentest::WorkingFolder workingFolder_;
  gentest::ScopedEnvironment record_;
  PemuMediaGenerator generator_;
  std::string out_;
  std::string err_;
};
