#pragma once
// Helpers of the suites that run the media generator against the stand-in muxing library: what the library was
// given, the folder a test runs in, and small project files written as text.

#include <string>
#include <vector>

namespace gentest {

// The folders of the two stand-ins for the muxing library, and of the real one.
inline const std::string kRecordingLibrary = PEMU_JOINDLE_DOUBLES_DIR "/recording";
inline const std::string kEntrylessLibrary = PEMU_JOINDLE_DOUBLES_DIR "/entryless";

// The argument vectors the recording library was called with, in call order; each the words after its first
// ("joindle.dll"), joined by blanks. Nothing when the record file does not exist.
std::vector<std::string> recordedRuns(const std::string& recordFile);

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
};

// Makes a folder the current one for the life of the object: project locations and the generator's work files
// are relative to it.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::string previous_;
};

void writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

// Project files in the writer's own form. Titles and chapters name the lookup given, by default the one
// translation lookup of the project (objectID 901), which every audio or subtitle track names.
std::string sourceXml(int id, const std::string& mediaType, const std::string& location);
std::string trackXml(int id, int sourceId, const std::string& type, const std::string& trackId,
                     const std::string& sourceTrackId = "none");
std::string chapterXml(int id, const std::string& tracks, int lookup = 901);
std::string titleXml(int id, const std::string& children, const std::string& audio = "none",
                     const std::string& subtitle = "none", int lookup = 901);
// The root around the titles. With `withMenu`, a main menu of one button over the menu video "menu.avi" (its
// tracks 00dc and 01sb), the button playing the title of objectID 20. `metaData` is put in as it is, and so are
// `lookups`, after the lookup 901 in the translation table.
std::string projectXml(const std::string& titles, bool withMenu = false, const std::string& metaData = "",
                       const std::string& lookups = "");
// A translation lookup with one translation per pair of language code and text; the translations take the
// objectIDs after the lookup's.
std::string lookupXml(int id, const std::vector<std::pair<std::string, std::string>>& translations);

}  // namespace gentest
