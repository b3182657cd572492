/*
 * Checks what freshly built menu nodes hold before any setter runs, how a derived action shares
 * its base, and how the effective root menu is chosen. The chunk reader leaves fields without a
 * stored value at these initial values, so changing one also changes parsed trees.
 */
#include <gtest/gtest.h>

#include "project/menu_nodes.h"

namespace {

// Integer fields of the menu classes start at -1 and texts empty; these are the values that differ.
TEST(MenuClasses, InitialValuesThatDifferFromTheRule) {
  MediaTrack track;
  EXPECT_EQ(track.getStartFrame(), 0);
  EXPECT_EQ(track.getEndFrame(), -1);
  EXPECT_EQ(track.getStartTime(), 0.0);
  EXPECT_EQ(track.getEndTime(), 0.0);
  EXPECT_EQ(track.getSourceTrackID(), u"none");
  EXPECT_EQ(track.getMediaSourceID(), -1);
  EXPECT_TRUE(track.getTrackID().empty());

  PemuMediaManager root;
  EXPECT_EQ(root.getVersion(), u"1.0");
  EXPECT_EQ(root.getStartingMenuID(), -1);
  EXPECT_EQ(root.getMenuLink(), 0u);
  EXPECT_TRUE(root.getDefaultMenuLanguage().empty());

  MediaSource source;
  EXPECT_EQ(source.getOffset(), 0u);
  EXPECT_EQ(source.getSize(), 0u);
  EXPECT_EQ(source.getSourceGroup(), 0);
}

TEST(MenuClasses, PlayFromCurrentOffsetActionIsAPlayActionWithItsOwnNameAndOneObjectID) {
  PlayAction before;
  PlayFromCurrentOffsetAction action;
  PlayAction after;
  EXPECT_EQ(action.getTypeName(), u"PlayFromCurrentOffsetAction");
  EXPECT_EQ(before.getTypeName(), u"PlayAction");
  // One step on each side shows that building the derived action draws a single number, although
  // its base class is constructed with it.
  EXPECT_EQ(action.getObjectID(), before.getObjectID() + 1);
  EXPECT_EQ(after.getObjectID(), action.getObjectID() + 1);
  const PlayAction& asPlay = action;
  EXPECT_EQ(asPlay.getTitleID(), -1);
  EXPECT_EQ(asPlay.getMediaObjectID(), -1);
}

// Only -1 counts as unset: -2 and 0 are returned as they are, and -1 with no starting menu stays
// -1.
TEST(MenuClasses, RootMenuFallsBackToTheStartingMenuOnlyForMinusOne) {
  struct Case {
    int32_t rootMenuID, startingMenuID, effective;
  };
  for (const Case& c : {Case{-1, 7, 7}, Case{-1, -1, -1}, Case{-2, 7, -2}, Case{3, 7, 3}, Case{0, 7, 0}}) {
    LanguageMenus menus;
    menus.setStartingMenuID(c.startingMenuID);
    menus.setRootMenuID(c.rootMenuID);
    EXPECT_EQ(menus.getRootMenuID(), c.effective) << c.rootMenuID << " " << c.startingMenuID;
  }
}

}  // namespace
