/*
 * Pins the state of newly made metadata nodes and the way a quantizer node stores its list. The
 * nodes are made directly, without a tree, so what the getters return comes from the constructors
 * and setters alone. Code that builds or checks these nodes depends on the starting values, such
 * as 0 for a number nobody has set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "project/metadata_nodes.h"

namespace {

// Unlike the menu classes, the integer fields of the metadata classes start at 0.
TEST(MetadataClasses, IntegerFieldsStartAtZeroAndTextsEmpty) {
  FrameRateMetaData rate;
  EXPECT_EQ(rate.getRate(), 0);
  EXPECT_EQ(rate.getScale(), 0);
  EXPECT_TRUE(rate.getTrackID().empty());
  VideoResolutionMetaData resolution;
  EXPECT_EQ(resolution.getWidth(), 0);
  EXPECT_EQ(resolution.getHeight(), 0);
  PixelAspectRatioMetaData aspect;
  EXPECT_EQ(aspect.getWidth(), 0);
  EXPECT_EQ(aspect.getHeight(), 0);
  RuntimeMetaData runtime;
  EXPECT_EQ(runtime.getLength(), 0);
  EXPECT_TRUE(runtime.getTrackID().empty());
  FrameTypeMetaData frames;
  EXPECT_EQ(frames.getPass() + frames.getNumOfIFrames() + frames.getNumOfBFrames() + frames.getNumOfPFrames() +
                frames.getNumOfSFrames(),
            0);
  CodecSettingsMetaData settings;
  EXPECT_EQ(settings.getPass(), 0);

  EXPECT_EQ(MetaData().getVersion(), u"1.0");
  RightsMetaData rights;
  TitleMetaData title;
  EXPECT_EQ(rights.getTypeName(), u"RightsMetaData");
  EXPECT_EQ(title.getTypeName(), u"TitleMetaData");
  EXPECT_TRUE(rights.getText().empty() && rights.getLanguage().empty());
  EXPECT_TRUE(title.getText().empty() && title.getLanguage().empty());
}

TEST(MetadataClasses, QuantizerDistributionIsReplacedAsAWhole) {
  QuantizerMetaData quantizer;
  EXPECT_TRUE(quantizer.getValues().empty());
  EXPECT_EQ(quantizer.getValueCount(), 0);
  EXPECT_EQ(quantizer.getPass(), 0);

  // 65535 is the largest value a uint16_t holds and must come back whole.
  std::vector<uint16_t> first{2, 3, 4, 65535};
  quantizer.setDistribution(first.data(), static_cast<uint32_t>(first.size()));
  first[0] = 9;  // the node keeps its own copy
  EXPECT_EQ(quantizer.getValues(), (std::vector<uint16_t>{2, 3, 4, 65535}));
  EXPECT_EQ(quantizer.getValueCount(), 4);

  const uint16_t second[] = {7};
  // A shorter list leaves nothing of the longer one behind: four values become one.
  quantizer.setDistribution(second, 1);
  EXPECT_EQ(quantizer.getValues(), (std::vector<uint16_t>{7}));

  // A null pointer is allowed with a count of 0 and empties the list.
  quantizer.setDistribution(nullptr, 0);
  EXPECT_TRUE(quantizer.getValues().empty());
  EXPECT_EQ(quantizer.getValueCount(), 0);
}

}  // namespace
