#pragma once
// The mux job: the muxer's description of one media file to write. On the batch road it holds the video file
// with its audio and subtitle tracks, on the XML-project road the project file; both with the output name and the
// descriptive metadata collected for the file.

#include "muxer/job/audio_track.h"
#include "muxer/job/generation_drivers.h"
#include "muxer/job/subtitle_track.h"
#include "pemu/progress_callback.h"
#include "platform/interrupt_cleanup.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MetadataHandle;

class CMuxProject {
 public:
  // Every text empty, no tracks; the metadata names "Vorn" as the creating tool.
  CMuxProject();
  virtual ~CMuxProject();
  CMuxProject(const CMuxProject&) = delete;
  CMuxProject& operator=(const CMuxProject&) = delete;

  // Stores the name with ".pemu" appended unless it already ends so (any case); an empty name stays empty.
  void setOutputFile(const std::u16string& name);
  std::u16string getOutputFile() const { return outputFile_; }
  void setVideoFile(std::u16string name) { videoFile_ = std::move(name); }
  std::u16string getVideoFile() const { return videoFile_; }
  void setXmlFile(std::u16string name) { xmlFile_ = std::move(name); }
  std::u16string getXmlFile() const { return xmlFile_; }
  void setVideoFourCC(std::u16string chunkId) { videoFourCC_ = std::move(chunkId); }
  std::u16string getVideoFourCC() const { return videoFourCC_; }
  void setVideoBitrate(uint32_t kilobitsPerSecond) { videoBitrate_ = kilobitsPerSecond; }
  uint32_t getVideoBitrate() const { return videoBitrate_; }

  // The job owns its tracks and keeps them in the order they were added.
  void addAudioTrack(std::unique_ptr<CAudioTrack> track) { audioTracks_.push_back(std::move(track)); }
  void addSubtitleTrack(std::unique_ptr<CSubtitleTrack> track) { subtitleTracks_.push_back(std::move(track)); }
  const std::vector<std::unique_ptr<CAudioTrack>>& getAudioTracks() const { return audioTracks_; }
  const std::vector<std::unique_ptr<CSubtitleTrack>>& getSubtitleTracks() const { return subtitleTracks_; }
  void clearAudioTracks() { audioTracks_.clear(); }
  void clearSubtitleTracks() { subtitleTracks_.clear(); }

  // Metadata, kept in the job's metadata handle. The title is the one for language "en".
  void setTitle(const std::u16string& title);
  std::u16string getTitle() const;
  void setRuntime(int32_t seconds, const std::u16string& trackID);
  void setCertificationLevel(const std::u16string& code);
  void setVideoResolution(int32_t width, int32_t height, const std::u16string& trackID);
  void setFrameRate(int32_t rate, int32_t scale, const std::u16string& trackID);
  MetadataHandle& metadata() { return *metadata_; }

  // Asks the checker library about the video input and takes what it reports: title, certification level,
  // bitrate, size, frame rate, running time and one track per audio and bitmap subtitle stream of the video.
  // False when the library or its entry cannot be found (reported through the callback only), and when the video
  // cannot be muxed, which standard error then says in one line before the check would run: the AVI reader
  // refuses it ("Unable to open file : <name> (<the reader's reason>)"), it holds no frame of those its header
  // announces, or one of its streams has a header value that no player can use.
  bool probeVideoFile(const std::u16string& video, ProgressCallback callback, void* context);
  // The folder the checker library is loaded from; empty (the default) means the running program's own folder.
  void setCheckerLibraryFolder(std::string folder) { checkerLibraryFolder_ = std::move(folder); }

  // Generates the media file: on the batch road through a project tree built from the job, on the XML-project
  // road from the project file. False when there is no input or the generator failed. On the batch road a
  // failure to build or write the tree is thrown on, after its message is printed on standard output as the
  // generator prints its own; when the tree fails validation and the video runs for less than a second (a running
  // time of 0 whole seconds, which the metadata refuses), standard error also says so, after the line of a video
  // the probe found cut short.
  bool createPemuMediaFile(ProgressCallback callback, void* context);
  void setGenerationDrivers(GenerationDrivers drivers) { drivers_ = std::move(drivers); }

 private:
  // The batch road's project tree: one title with the video, the audio and subtitle tracks (text subtitles
  // converted on the way), a translation per title and track, and the job's metadata.
  std::unique_ptr<MenuNode> buildProjectTree();
  // The batch road: the tree built and written to the temporary project file `path`; a tree that fails validation
  // with a running time of 0 says so on standard error before the failure is thrown on.
  void writeBatchProject(const std::u16string& path);
  const std::u16string& conversionFolder();

  std::u16string outputFile_;
  std::u16string videoFile_;
  std::u16string xmlFile_;
  std::vector<std::unique_ptr<CAudioTrack>> audioTracks_;
  std::vector<std::unique_ptr<CSubtitleTrack>> subtitleTracks_;
  uint32_t videoBitrate_ = 0;
  std::unique_ptr<MetadataHandle> metadata_;
  std::optional<int32_t> runtimeSeconds_;  // as the probe gave it
  std::u16string videoFourCC_;
  // What the probe found wrong with a video it still took: a file cut short ("<name> is damaged: ...").
  std::string videoDamage_;
  // A private folder for the subtitle files this job converts, made when the first subtitle track is prepared and
  // removed with the job.
  std::u16string conversionFolder_;
  platform::InterruptCleanup conversionCleanup_;
  std::string checkerLibraryFolder_;
  GenerationDrivers drivers_;
};
