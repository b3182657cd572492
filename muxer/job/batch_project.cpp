// The mux job's road to the media generator: on the batch road a project tree built from the job and written as
// a temporary project XML file, on the XML-project road the user's project file as it is.

#include "muxer/job/mux_project.h"

#include "muxer/node_walk.h"
#include "muxer/source_location.h"
#include "muxer/stream_tracks.h"
#include "project/menu_nodes.h"
#include "project/metadata_handle.h"
#include "project/metadata_nodes.h"
#include "project/node_factory.h"
#include "support/exceptions.h"
#include "support/file_routines.h"

#include <cstdio>
#include <map>

namespace {

// A TranslationLookup in the table with one "en" translation; gives the lookup's objectID.
int32_t addTranslation(MenuGeneratorFactory& factory, TranslationTable* table, const std::u16string& value) {
  auto* lookup = makeNode<TranslationLookup>(factory, table);
  auto* translation = makeNode<Translation>(factory, lookup);
  translation->setLanguageCode(u"en");
  translation->setValue(value);
  return lookup->getObjectID();
}

// The track list of one kind under the title: a source per distinct file (shared by the tracks of that file, never
// with the video's own source), then the track, numbered from 0 within its kind.
class TrackAdder {
 public:
  TrackAdder(MenuGeneratorFactory& factory, Title* title, TranslationTable* table, const char16_t* mediaType,
             const char16_t* trackType, const char16_t* kind)
      : factory_(factory), title_(title), table_(table), mediaType_(mediaType), trackType_(trackType), kind_(kind) {}

  // Gives the new track's id.
  std::u16string add(const std::u16string& location, const std::u16string& sourceTrackID, const std::u16string& name) {
    auto [source, isNew] = sources_.try_emplace(location, 0);
    if (isNew) {
      auto* node = makeNode<MediaSource>(factory_, title_);
      node->setLocation(location);
      node->setMediaType(mediaType_);
      source->second = node->getObjectID();
    }
    auto* track = makeNode<MediaTrack>(factory_, title_);
    track->setType(trackType_);
    track->setMediaSourceID(source->second);
    const std::u16string id = makeStreamTrackId(count_++, kind_);
    track->setTrackID(id);
    if (!sourceTrackID.empty()) track->setSourceTrackID(sourceTrackID);
    track->setLanguageCode(u"en");
    track->setTranslationLookupID(addTranslation(factory_, table_, name));
    return id;
  }

 private:
  MenuGeneratorFactory& factory_;
  Title* title_;
  TranslationTable* table_;
  const char16_t* mediaType_;
  const char16_t* trackType_;
  const char16_t* kind_;
  std::map<std::u16string, int32_t> sources_;
  int count_ = 0;
};

// Deletes the temporary project file when the run leaves, whichever way.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::u16string path) : path_(std::move(path)), cleanup_(locationToSystem(path_), false) {}
  ~TemporaryFile() {
    if (!path_.empty()) fileDelete(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

 private:
  std::u16string path_;
  platform::InterruptCleanup cleanup_;
};

}  // namespace

std::unique_ptr<MenuNode> CMuxProject::buildProjectTree() {
  MenuGeneratorFactory factory;
  std::unique_ptr<MenuNode> root(makeNode<PemuMediaManager>(factory, nullptr));
  auto* media = makeNode<Media>(factory, root.get());
  makeNode<MenuTracks>(factory, media);
  auto* table = makeNode<TranslationTable>(factory, root.get());
  auto* title = makeNode<Title>(factory, media);
  title->setDefaultAudioTrack(u"none");
  title->setDefaultSubtitleTrack(u"none");
  title->setTranslationLookupID(addTranslation(factory, table, getTitle()));

  auto* videoSource = makeNode<MediaSource>(factory, title);
  videoSource->setLocation(videoFile_);
  videoSource->setMediaType(u"featureVideo");
  auto* videoTrack = makeNode<MediaTrack>(factory, title);
  videoTrack->setType(u"video");
  videoTrack->setMediaSourceID(videoSource->getObjectID());
  videoTrack->setTrackID(u"00dc");
  videoTrack->setLanguageCode(u"en");
  videoTrack->setTranslationLookupID(addTranslation(factory, table, getTitle()));

  TrackAdder audio(factory, title, table, u"featureAudio", u"audio", u"wb");
  for (const auto& track : audioTracks_) {
    const std::u16string id = audio.add(track->getFile(), track->getSourceTrackID(), track->getName());
    if (track == audioTracks_.front()) title->setDefaultAudioTrack(id);
  }
  TrackAdder subtitles(factory, title, table, u"featureSubtitle", u"subtitle", u"sb");
  for (const auto& track : subtitleTracks_) {
    // A text subtitle becomes a Quib subtitle file first, in the job's own folder; one that cannot be converted
    // stops the run.
    if (!track->prepareSource(conversionFolder(), 720, 480)) {
      throw PemuException("Unable to convert subtitle file : " + locationForMessage(track->getFile()));
    }
    const std::u16string id = subtitles.add(track->getSource(), track->getSourceTrackID(), track->getName());
    if (track == subtitleTracks_.front()) title->setDefaultSubtitleTrack(id);
  }

  if (MetaData* metaData = metadata_->releaseMetaData()) {
    metaData->setParent(root.get());
    root->addChild(metaData);
  }
  return root;
}

void CMuxProject::writeBatchProject(const std::u16string& path) {
  std::unique_ptr<MenuNode> root = buildProjectTree();
  try {
    drivers_.writeProjectXml(path, root.get());
  } catch (const PemuException&) {
    // The metadata refuses a running time of 0; the validator's line alone would not tell the user why, nor that a
    // file cut short holds less than its header announces.
    if (runtimeSeconds_ == 0) {
      if (!videoDamage_.empty()) std::fprintf(stderr, "%s\n", videoDamage_.c_str());
      std::fprintf(stderr, "The video runs for less than a second: a running time of 0 seconds is refused : %s\n",
                   locationForMessage(videoFile_).c_str());
    }
    throw;
  }
}

bool CMuxProject::createPemuMediaFile(ProgressCallback callback, void* context) {
  if (videoFile_.empty() && xmlFile_.empty()) {
    if (callback) callback(context, 0, 0, "No input file.");
    return false;
  }
  std::u16string projectFile = xmlFile_;
  std::unique_ptr<TemporaryFile> temporaryProject;
  if (projectFile.empty()) {
    try {
      projectFile = fileTempName();
      if (projectFile.empty()) throw PemuException("Unable to create a temporary file for the project");
      temporaryProject = std::make_unique<TemporaryFile>(projectFile);
      writeBatchProject(projectFile);
    } catch (const PemuException& e) {
      // Why the run ends belongs on the console, as on the project road, where the generator prints it: the
      // validator's log lies beside the temporary project file, out of the user's sight.
      std::printf("%s\n", e.getMessage().c_str());
      std::fflush(stdout);
      throw;
    }
  }
  try {
    drivers_.generateFromProjectXml(projectFile, u"", outputFile_, u"", callback, context, u"");
  } catch (...) {
    std::fprintf(stderr, "exception caught from : createPemuMediaFile\n");
    return false;
  }
  return true;
}
