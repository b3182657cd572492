/*
 * Exercises a handle that gathers metadata through setters and then gives up the finished MetaData
 * node. The first setter call creates the node under a root owned by the handle, and later calls
 * update or add children. Until the node is released the handle deletes it; after that the caller
 * must, or must hand it to a project tree. The tests cover both orders of destruction, so the node
 * may outlive the handle or die before it.
 */
#include "project/metadata_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"

namespace {

// Selects the children by type name and then casts them, so a node with the right name but another
// class would give a null entry. The pointers are borrowed and hold only as long as metaData
// lives.
template <class Node>
std::vector<Node*> nodesOf(MetaData* metaData) {
  std::vector<Node*> nodes;
  for (MenuNode* child : metaData->getChildrenByType(Node::kTypeName)) nodes.push_back(dynamic_cast<Node*>(child));
  return nodes;
}

// Ends the handle's life and hands back the MetaData node, which the caller then owns.
std::unique_ptr<MetaData> releaseAndDrop(std::unique_ptr<MetadataHandle> handle) {
  // The release has to come before the reset, otherwise the handle would delete the node along
  // with its own tree.
  MetaData* metaData = handle->releaseMetaData();
  handle.reset();
  return std::unique_ptr<MetaData>(metaData);
}

TEST(MetadataHandle, ANewHandleHoldsNothingAndMakesNothing) {
  MetadataHandle handle;
  // Asking for a title must not create a node, which the null result of the release then proves.
  EXPECT_TRUE(handle.getTitle(u"en").empty());
  EXPECT_EQ(handle.releaseMetaData(), nullptr);
}

// A setter looks for a node with the same key and changes it, or else appends a new one. The key
// is the language for titles and the track id for rates, sizes and runtimes; the creator tool and
// the certification level have a single node each.
TEST(MetadataHandle, SettersKeepOneNodePerKindLanguageOrTrack) {
  auto handle = std::make_unique<MetadataHandle>();
  handle->setCreatorTool(u"a");
  handle->setCreatorTool(u"b");
  handle->setTitle(u"X", u"en");
  // Languages are matched without regard to case, so "EN" finds the "en" title and changes its
  // text from X to Y.
  handle->setTitle(u"Y", u"EN");
  EXPECT_EQ(handle->getTitle(u"En"), u"Y");
  EXPECT_TRUE(handle->getTitle(u"de").empty());
  handle->setTitle(u"Z", u"de");
  handle->setFrameRate(25, 1, u"00dc");
  handle->setFrameRate(30000, 1001, u"00dc");
  handle->setFrameRate(15, 1, u"01dc");
  handle->setVideoResolution(720, 480, u"00dc");
  handle->setVideoResolution(1280, 720, u"00dc");
  handle->setRuntime(60, u"00dc");
  handle->setRuntime(5400, u"00dc");
  handle->setCertLevel(u"HT");
  handle->setCertLevel(u"HD");

  const std::unique_ptr<MetaData> metaData = releaseAndDrop(std::move(handle));
  ASSERT_TRUE(metaData);

  const auto tools = nodesOf<CreatorToolMetaData>(metaData.get());
  ASSERT_EQ(tools.size(), 1u);
  EXPECT_EQ(tools[0]->getText(), u"b");

  const auto titles = nodesOf<TitleMetaData>(metaData.get());
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0]->getText(), u"Y");
  EXPECT_EQ(titles[0]->getLanguage(), u"en");  // the language as first given
  EXPECT_EQ(titles[1]->getText(), u"Z");
  EXPECT_EQ(titles[1]->getLanguage(), u"de");

  const auto rates = nodesOf<FrameRateMetaData>(metaData.get());
  ASSERT_EQ(rates.size(), 2u);
  EXPECT_EQ(rates[0]->getTrackID(), u"00dc");
  EXPECT_EQ(rates[0]->getRate(), 30000);
  EXPECT_EQ(rates[0]->getScale(), 1001);
  EXPECT_EQ(rates[1]->getTrackID(), u"01dc");

  const auto sizes = nodesOf<VideoResolutionMetaData>(metaData.get());
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0]->getWidth(), 1280);
  EXPECT_EQ(sizes[0]->getHeight(), 720);
  const auto runtimes = nodesOf<RuntimeMetaData>(metaData.get());
  ASSERT_EQ(runtimes.size(), 1u);
  EXPECT_EQ(runtimes[0]->getLength(), 5400);
  const auto levels = nodesOf<CertLevelMetaData>(metaData.get());
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0]->getText(), u"HD");
}

TEST(MetadataHandle, NodesStandInTheOrderTheyWereFirstMade) {
  auto handle = std::make_unique<MetadataHandle>();
  handle->setCertLevel(u"HD");
  handle->setRuntime(5400, u"00dc");
  // This changes the node made by the first call, so there are still two children and the level
  // keeps its place ahead of the runtime.
  handle->setCertLevel(u"PT");
  const std::unique_ptr<MetaData> metaData = releaseAndDrop(std::move(handle));
  ASSERT_EQ(metaData->getChildCount(), 2);
  EXPECT_EQ(metaData->getChild(0)->getTypeName(), u"CertLevelMetaData");
  EXPECT_EQ(metaData->getChild(1)->getTypeName(), u"RuntimeMetaData");
  EXPECT_EQ(metaData->getChild(0)->getParent(), metaData.get());
}

TEST(MetadataHandle, TheHandlesTreeIsARootWithOneMetaDataChild) {
  MetadataHandle handle;
  handle.setCreatorTool(u"Vorn");
  MetaData* metaData = handle.releaseMetaData();
  ASSERT_NE(metaData, nullptr);
  // The handle is still alive, so its root may be used here. Releasing the node changes who
  // deletes it, not the links between it and the root.
  MenuNode* root = metaData->getParent();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getTypeName(), u"PemuMediaManager");
  ASSERT_EQ(root->getChildCount(), 1);
  EXPECT_EQ(root->getChild(0), metaData);
  // The muxer moves the released node into its own project tree, which then deletes it.
  PemuMediaManager project;
  // The two calls set the two directions of the link, upward to the parent and downward to the
  // child. The project is declared after the handle and so is destroyed first, taking the node
  // with it.
  metaData->setParent(&project);
  project.addChild(metaData);
}

TEST(MetadataHandle, ReleasedNodeOutlivesTheHandleUnchanged) {
  auto handle = std::make_unique<MetadataHandle>();
  handle->setTitle(u"Film", u"en");
  handle->setRuntime(90, u"00dc");
  MetaData* metaData = handle->releaseMetaData();
  // The address is taken while the root exists, for the comparison after it is gone.
  MenuNode* handleRoot = metaData->getParent();
  handle.reset();  // deletes the handle's root, not the released node

  std::unique_ptr<MetaData> owned(metaData);
  // Only the addresses are compared. Following this pointer now would read freed memory, so a
  // caller has to set a new parent before using it.
  EXPECT_EQ(owned->getParent(), handleRoot);  // not touched, though that root is gone
  ASSERT_EQ(owned->getChildCount(), 2);
  EXPECT_EQ(dynamic_cast<TitleMetaData*>(owned->getChild(0))->getText(), u"Film");
}

TEST(MetadataHandle, ReleasedNodeMayDieBeforeTheHandle) {
  auto handle = std::make_unique<MetadataHandle>();
  handle->setCreatorTool(u"Vorn");
  auto project = std::make_unique<PemuMediaManager>();
  MetaData* metaData = handle->releaseMetaData();
  // Nothing tells the handle that the node has moved or that it is deleted later. Its destructor
  // must rely on the release alone.
  metaData->setParent(project.get());
  project->addChild(metaData);
  project.reset();  // the project tree deletes the node first
  handle.reset();   // and the handle must not reach it
}

TEST(MetadataHandle, UnreleasedNodesDieWithTheHandle) {
  MetadataHandle handle;
  // There is no release here, so the handle still owns the root, the MetaData node and its three
  // children.
  handle.setCreatorTool(u"Vorn");
  handle.setTitle(u"Film", u"en");
  handle.setFrameRate(25, 1, u"00dc");
  // Leak checking in the sanitizer build sees what the destructor leaves.
}

}  // namespace
