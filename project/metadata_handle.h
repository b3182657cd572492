#pragma once
// Collects the metadata of one mux job before the job's project tree exists.
//
// The handle keeps its own small tree, a PemuMediaManager root with one MetaData child, made by the first setter.
// Each setter changes the metadata node of its kind when there is one (for titles: of that language; for track
// values: of that track id) and makes it otherwise, so calling a setter twice leaves one node with the latest
// values. Finally the job takes the MetaData node out with releaseMetaData and hangs it into its project tree.

#include <cstdint>
#include <string>
#include <string_view>

#include "project/node_factory.h"

class MenuNode;
class MetaData;

class MetadataHandle {
 public:
  MetadataHandle() = default;
  // Deletes what the handle still owns: its root and, unless released, the MetaData node with its children.
  // A released MetaData node is neither deleted nor touched, even when it still hangs under the handle's root.
  virtual ~MetadataHandle();
  MetadataHandle(const MetadataHandle&) = delete;
  MetadataHandle& operator=(const MetadataHandle&) = delete;

  void setCreatorTool(std::u16string_view text);
  void setCertLevel(std::u16string_view text);
  // Languages match ignoring the case of A to Z only; a new title node keeps the language as first given.
  void setTitle(std::u16string_view title, std::u16string_view language);
  // The title in that language (case of A to Z ignored), or the empty text; never makes a node.
  std::u16string getTitle(std::u16string_view language) const;
  // Track values are kept per track id, matched exactly.
  void setFrameRate(int32_t rate, int32_t scale, std::u16string_view trackID);
  void setVideoResolution(int32_t width, int32_t height, std::u16string_view trackID);
  void setRuntime(int32_t length, std::u16string_view trackID);

  // The MetaData node, or null when no setter has run. The node stays where it is (a child of the handle's root)
  // until the caller moves it into its own tree; from then on the caller owns it. After the release only the
  // destructor may be called.
  MetaData* releaseMetaData();

 private:
  MetaData& container();
  // The first node of the kind below the MetaData node (pre-order) that `fits`, or a new one that `init` is
  // applied to.
  template <class Node, class Fits, class Init>
  Node& findOrMake(Fits fits, Init init);
  template <class Node, class Fits>
  const Node* find(Fits fits) const;

  MenuGeneratorFactory factory_;
  MetaData* metaData_ = nullptr;
  MenuNode* root_ = nullptr;
  bool ownsMetaData_ = false;
  bool ownsRoot_ = false;
};
