// The checks of the MetaData element and of the metadata kinds: the forms the rest of the system expects (version
// "1.0", track ids of four characters, language codes of two, positive numbers, names, roles and settings).

#include "project/menu_node.h"
#include "project/metadata_nodes.h"
#include "project/validate/menu_tree_validator.h"

namespace {

constexpr size_t kTrackIdLength = 4;
constexpr size_t kLanguageLength = 2;

// Each prefix ends in a space because the node's type name and objectID are appended straight
// after it.
constexpr std::u16string_view kInvalidTrackId = u"Invalid track id on ";
constexpr std::u16string_view kInvalidLanguage = u"Invalid language code on ";
constexpr std::u16string_view kHeightMissing = u"Height missing on ";
constexpr std::u16string_view kWidthMissing = u"Width missing on ";

}  // namespace

// The version test runs before the children are visited, so this element's own line stands ahead
// of the lines of its subtree. In the return, validateChildren stands left of && so that a false
// result cannot skip it; swapped, a wrong version would hide every problem below. The comparison
// is exact: "1", "1.00" and an empty version all fail.
bool MenuTreeValidator::checkMetaData(const MenuNode& node) {
  bool result = true;
  // The cast is not checked at run time, so the node's class must be settled before this call;
  // Dispatch::holds exists to answer that.
  if (static_cast<const MetaData&>(node).getVersion() != u"1.0") result = fail(node, u"Invalid version on ");
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkCodecInfoMetaData(const MenuNode& node) {
  const auto& codec = static_cast<const CodecInfoMetaData&>(node);
  bool result = requireLength(node, codec.getTrackID(), kTrackIdLength, kInvalidTrackId);
  // Unlike &&, the &= evaluates its right side even when result is already false, so a bad track
  // id does not keep a missing name from being reported and counted.
  result &= requireNotEmpty(node, codec.getName(), u"Name missing on ");
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkCodecSettingsMetaData(const MenuNode& node) {
  const auto& settings = static_cast<const CodecSettingsMetaData&>(node);
  bool result = requireLength(node, settings.getTrackID(), kTrackIdLength, kInvalidTrackId);
  result &= requireNotEmpty(node, settings.getSettings(), u"Settings missing on ");
  return validateChildren(node) && result;
}

// A creator belongs to no track, so there is no id to test; an empty name and an empty role give
// one line each.
bool MenuTreeValidator::checkCreatorMetaData(const MenuNode& node) {
  const auto& creator = static_cast<const CreatorMetaData&>(node);
  bool result = requireNotEmpty(node, creator.getName(), u"Name missing on ");
  result &= requireNotEmpty(node, creator.getRole(), u"Role missing on ");
  return validateChildren(node) && result;
}

// For a track id "v01", rate 0 and scale 1, the length test makes result false, the rate test adds
// a second line, and the scale test passes but leaves result false. The children are still
// validated, then the answer is false with two errors counted for this element.
bool MenuTreeValidator::checkFrameRateMetaData(const MenuNode& node) {
  const auto& rate = static_cast<const FrameRateMetaData&>(node);
  bool result = requireLength(node, rate.getTrackID(), kTrackIdLength, kInvalidTrackId);
  // The prefix says "missing" because the XML reader stores -1 for an absent integer attribute,
  // which fails here just as a written 0 does.
  result &= requirePositive(node, rate.getRate(), u"Rate missing on ");
  result &= requirePositive(node, rate.getScale(), u"Scale missing on ");
  return validateChildren(node) && result;
}

// Only the track id is tested; the frame type values themselves pass through without a look.
bool MenuTreeValidator::checkFrameTypeMetaData(const MenuNode& node) {
  const auto& types = static_cast<const FrameTypeMetaData&>(node);
  const bool result = requireLength(node, types.getTrackID(), kTrackIdLength, kInvalidTrackId);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkInputSourceMetaData(const MenuNode& node) {
  const auto& input = static_cast<const InputSourceMetaData&>(node);
  const bool result = requireLength(node, input.getTrackID(), kTrackIdLength, kInvalidTrackId);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkPixelAspectRatioMetaData(const MenuNode& node) {
  const auto& ratio = static_cast<const PixelAspectRatioMetaData&>(node);
  bool result = requireLength(node, ratio.getTrackID(), kTrackIdLength, kInvalidTrackId);
  result &= requirePositive(node, ratio.getHeight(), kHeightMissing);
  result &= requirePositive(node, ratio.getWidth(), kWidthMissing);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkQuantizerMetaData(const MenuNode& node) {
  const auto& quantizer = static_cast<const QuantizerMetaData&>(node);
  bool result = requireLength(node, quantizer.getTrackID(), kTrackIdLength, kInvalidTrackId);
  // The test is on the number of values, so an empty distribution fails while the values in it are
  // not examined.
  result &= requirePositive(node, quantizer.getValueCount(), u"Quantizer Distribution information missing on ");
  return validateChildren(node) && result;
}

// Rights are tied to a language instead of a track, hence the two-character test and its own
// prefix.
bool MenuTreeValidator::checkRightsMetaData(const MenuNode& node) {
  const auto& rights = static_cast<const RightsMetaData&>(node);
  const bool result = requireLength(node, rights.getLanguage(), kLanguageLength, kInvalidLanguage);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkRuntimeMetaData(const MenuNode& node) {
  const auto& runtime = static_cast<const RuntimeMetaData&>(node);
  bool result = requireLength(node, runtime.getTrackID(), kTrackIdLength, kInvalidTrackId);
  result &= requirePositive(node, runtime.getLength(), u"Runtime length information missing on ");
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkTitleMetaData(const MenuNode& node) {
  const auto& title = static_cast<const TitleMetaData&>(node);
  const bool result = requireLength(node, title.getLanguage(), kLanguageLength, kInvalidLanguage);
  return validateChildren(node) && result;
}

bool MenuTreeValidator::checkVideoResolutionMetaData(const MenuNode& node) {
  const auto& resolution = static_cast<const VideoResolutionMetaData&>(node);
  bool result = requireLength(node, resolution.getTrackID(), kTrackIdLength, kInvalidTrackId);
  // Height is tested ahead of width, which fixes the order of their lines when both are absent.
  result &= requirePositive(node, resolution.getHeight(), kHeightMissing);
  result &= requirePositive(node, resolution.getWidth(), kWidthMissing);
  return validateChildren(node) && result;
}
