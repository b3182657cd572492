/*
 * Reads back what the recording library wrote, sets up the process state a test needs, and builds
 * project files from small pieces of XML. The pieces nest as strings: sources and tracks go into
 * chapters or titles, these into projectXml(), which adds the root, the translation table and, on
 * request, a menu. Callers pick the objectIDs, so they must avoid those projectXml() writes
 * itself.
 */
#include "tests/muxer/generator_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace gentest {

namespace {

// The generator builds its output in a private folder beside it (".out.pemu.vorn-XXXXXX/out.pemu"); the runs are
// compared by the output's own name.
std::string withoutStagingFolder(const std::string& argument) {
  // The back reference \2 demands that the file has the name the folder was made from. So
  // "a/.out.pemu.vorn-Ab12Cd/out.pemu" becomes "a/out.pemu", while a path whose two names differ
  // stays as it is.
  static const std::regex staged("(^|/)\\.([^/]+)\\.vorn-[A-Za-z0-9]{6}/\\2$");
  return std::regex_replace(argument, staged, "$1$2");
}

}  // namespace

// The record holds one argument per line and a blank line after each call. A call is added when
// its blank line is read, so words after the last blank line are not returned.
std::vector<std::string> recordedRuns(const std::string& recordFile) {
  std::vector<std::string> runs;
  std::ifstream in(recordFile);
  std::string line;
  std::string run;
  bool first = true;
  while (std::getline(in, line)) {
    if (line.empty()) {
      runs.push_back(run);
      run.clear();
      first = true;
    } else if (first) {
      EXPECT_EQ(line, "joindle.dll");
      first = false;
    } else {
      run += (run.empty() ? "" : " ") + withoutStagingFolder(line);
    }
  }
  return runs;
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
  // The last argument makes the new value replace one that is already set.
  setenv(name_.c_str(), value.c_str(), 1);
}

// The variable is removed, not set back to a value it had before the object was made.
ScopedEnvironment::~ScopedEnvironment() { unsetenv(name_.c_str()); }

WorkingFolder::WorkingFolder(const std::string& folder) {
  char buffer[PATH_MAX];
  // When the current folder can't be read, previous_ stays empty and the destructor leaves the
  // folder alone.
  if (getcwd(buffer, sizeof buffer)) previous_ = buffer;
  EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
}

WorkingFolder::~WorkingFolder() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_;
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read at once.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string sourceXml(int id, const std::string& mediaType, const std::string& location) {
  return "\t\t\t<MediaSource objectID=\"" + std::to_string(id) + "\" mediaType=\"" + mediaType + "\" location=\"" +
         location + "\" />\n";
}

std::string trackXml(int id, int sourceId, const std::string& type, const std::string& trackId,
                     const std::string& sourceTrackId) {
  // Video tracks carry no name to translate, so they get no lookup; other types name lookup 901.
  const std::string lookup = type == "video" ? "" : " translationLookupID=\"901\"";
  return "\t\t\t<MediaTrack objectID=\"" + std::to_string(id) + "\" mediaSourceID=\"" + std::to_string(sourceId) +
         "\" sourceTrackID=\"" + sourceTrackId + "\" trackID=\"" + trackId + "\"" + lookup + " type=\"" + type +
         "\" />\n";
}

std::string chapterXml(int id, const std::string& tracks, int lookup) {
  return "\t\t\t<Chapter objectID=\"" + std::to_string(id) + "\" translationLookupID=\"" + std::to_string(lookup) +
         "\" >\n" + tracks + "\t\t\t</Chapter>\n";
}

std::string titleXml(int id, const std::string& children, const std::string& audio, const std::string& subtitle,
                     int lookup) {
  return "\t\t<Title objectID=\"" + std::to_string(id) + "\" translationLookupID=\"" + std::to_string(lookup) +
         "\" defaultAudioTrack=\"" + audio + "\" defaultSubtitleTrack=\"" + subtitle + "\" >\n" + children +
         "\t\t</Title>\n";
}

std::string lookupXml(int id, const std::vector<std::pair<std::string, std::string>>& translations) {
  std::string text = "\t\t<TranslationLookup objectID=\"" + std::to_string(id) + "\" >\n";
  for (const auto& [language, value] : translations) {
    // The id is raised before use: lookup 950 with two translations takes 950, 951 and 952. The
    // next lookup must start after these.
    text += "\t\t\t<Translation objectID=\"" + std::to_string(++id) + "\" languageCode=\"" + language + "\" value=\"" +
            value + "\" />\n";
  }
  return text + "\t\t</TranslationLookup>\n";
}

std::string projectXml(const std::string& titles, bool withMenu, const std::string& metaData,
                       const std::string& lookups) {
  // The root, media and translation table take the objectIDs 1, 2 and 900 to 902, and the menu
  // takes 3 to 6, 10 to 13 and 15 to 17. With a menu, the titles must include objectID 20, which
  // its actions play.
  std::ostringstream text;
  text << "<PemuMediaManager objectID=\"1\"" << (withMenu ? " startingMenuID=\"10\"" : "")
       << " version=\"1.0\" >\n\t<Media objectID=\"2\" >\n";
  if (withMenu) {
    text << "\t\t<MenuTracks objectID=\"3\" >\n"
         << sourceXml(4, "menuAvi", "menu.avi") << trackXml(5, 4, "video", "00dc", "00dc")
         << trackXml(6, 4, "subtitle", "01sb", "01sb") << "\t\t</MenuTracks>\n";
  }
  text << titles << "\t</Media>\n";
  if (withMenu) {
    text << "\t<PemuMediaMenu objectID=\"10\" backgroundVideoID=\"5\" startingMenuItemID=\"11\" exitAction=\"16\" "
            "menuType=\"main\" menuName=\"Main menu\" >\n"
            "\t\t<ButtonMenu objectID=\"11\" overlayID=\"6\" selectAction=\"13\" text=\"Play\" >\n"
            "\t\t\t<MenuRectangle objectID=\"12\" left=\"100\" top=\"400\" width=\"200\" height=\"40\" />\n"
            "\t\t\t<Action objectID=\"13\" >\n"
            "\t\t\t\t<PlayAction objectID=\"15\" titleID=\"20\" mediaObjectID=\"20\" />\n"
            "\t\t\t</Action>\n"
            "\t\t</ButtonMenu>\n"
            "\t\t<Action objectID=\"16\" >\n"
            "\t\t\t<PlayFromCurrentOffsetAction objectID=\"17\" titleID=\"20\" mediaObjectID=\"20\" />\n"
            "\t\t</Action>\n"
            "\t</PemuMediaMenu>\n";
  }
  text << "\t<TranslationTable objectID=\"900\" >\n\t\t<TranslationLookup objectID=\"901\" >\n"
          "\t\t\t<Translation objectID=\"902\" languageCode=\"en\" value=\"Film\" />\n"
          "\t\t</TranslationLookup>\n"
       << lookups << "\t</TranslationTable>\n"
       << metaData << "</PemuMediaManager>\n";
  return text.str();
}

}  // namespace gentest
