/*
 * Turns node trees into text by walking them depth first and probing each node's class with
 * dynamic_cast. describeTree passes its root down the recursion, because references by objectID
 * are resolved by searching from there. Nodes directly below a MetaData node are written by
 * describeMetadataNode, which describeMetadata uses as well. Failed lookups become placeholders in
 * the text instead of errors, so they show up in a comparison.
 */
#include "tests/muxer/metadata_dump.h"

#include "project/menu_nodes.h"
#include "project/metadata_nodes.h"
#include "support/text_convert.h"
#include "support/utf8.h"

namespace {

// If the encoder yields no value, the whole text becomes a single "?".
std::string dumpUtf8(const std::u16string& text) { return encodeUtf8String(text).value_or("?"); }

std::string describeMetadataNode(const MenuNode& node) {
  std::string line = dumpUtf8(node.getTypeName());
  // These checks are not exclusive: a node that fits several of the classes gets the part for
  // each, in this order.
  if (auto* text = dynamic_cast<const TextMetaData*>(&node)) line += " " + dumpUtf8(text->getText());
  if (auto* text = dynamic_cast<const LanguageTextMetaData*>(&node)) {
    line += " " + dumpUtf8(text->getLanguage()) + " " + dumpUtf8(text->getText());
  }
  if (auto* track = dynamic_cast<const TrackMetaData*>(&node)) line += " [" + dumpUtf8(track->getTrackID()) + "]";
  if (auto* size = dynamic_cast<const TrackSizeMetaData*>(&node)) {
    line += " " + std::to_string(size->getWidth()) + "x" + std::to_string(size->getHeight());
  }
  if (auto* rate = dynamic_cast<const FrameRateMetaData*>(&node)) {
    line += " " + std::to_string(rate->getRate()) + "/" + std::to_string(rate->getScale());
  }
  if (auto* runtime = dynamic_cast<const RuntimeMetaData*>(&node)) line += " " + std::to_string(runtime->getLength());
  return line + "\n";
}

// The "en" text of the lookup with that objectID.
std::string translationOf(const MenuNode& root, int32_t lookupID) {
  // findByObjectID is not const, hence the cast; the node is only read. An ID that leads nowhere
  // or to a node of another type gives the placeholder.
  const MenuNode* lookup = const_cast<MenuNode&>(root).findByObjectID(lookupID);
  if (!lookup || lookup->getTypeName() != TranslationLookup::kTypeName) return "<no lookup>";
  std::string text;
  // Joins the translations of all languages without a separator, each in the form en="Film"; a
  // lookup without any gives an empty text.
  for (int32_t i = 0; i < lookup->getChildCount(); ++i) {
    auto* translation = dynamic_cast<const Translation*>(lookup->getChild(static_cast<uint32_t>(i)));
    if (translation) text += dumpUtf8(translation->getLanguageCode()) + "=\"" + dumpUtf8(translation->getValue()) + "\"";
  }
  return text;
}

std::string sourceOf(const MenuNode& root, int32_t sourceID) {
  auto* source = dynamic_cast<const MediaSource*>(const_cast<MenuNode&>(root).findByObjectID(sourceID));
  return source ? dumpUtf8(source->getLocation()) : "<no source>";
}

void describeNode(const MenuNode& root, const MenuNode& node, int depth, std::string& out) {
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += dumpUtf8(node.getTypeName());
  // Unlike in describeMetadataNode, at most one branch is taken, so the first class that fits
  // decides.
  if (auto* title = dynamic_cast<const Title*>(&node)) {
    line += " audio=" + dumpUtf8(title->getDefaultAudioTrack()) + " subtitle=" + dumpUtf8(title->getDefaultSubtitleTrack()) +
            " " + translationOf(root, title->getTranslationLookupID());
  } else if (auto* source = dynamic_cast<const MediaSource*>(&node)) {
    line += " " + dumpUtf8(source->getMediaType()) + " " + dumpUtf8(source->getLocation());
  } else if (auto* track = dynamic_cast<const MediaTrack*>(&node)) {
    line += " " + dumpUtf8(track->getType()) + " " + dumpUtf8(track->getTrackID()) +
            " source=" + sourceOf(root, track->getMediaSourceID()) + " sourceTrack=" + dumpUtf8(track->getSourceTrackID()) +
            " " + dumpUtf8(track->getLanguageCode()) + " " + translationOf(root, track->getTranslationLookupID());
  } else if (auto* translation = dynamic_cast<const Translation*>(&node)) {
    line += " " + dumpUtf8(translation->getLanguageCode()) + "=\"" + dumpUtf8(translation->getValue()) + "\"";
  } else if (node.getTypeName() != MetaData::kTypeName && node.getParent() &&
             node.getParent()->getTypeName() == MetaData::kTypeName) {
    // Starts the line anew because describeMetadataNode writes the type name itself, and then
    // drops its newline because one is added below.
    line = std::string(static_cast<size_t>(depth) * 2, ' ') + describeMetadataNode(node);
    line.pop_back();
  }
  out += line + "\n";
  for (int32_t i = 0; i < node.getChildCount(); ++i) {
    describeNode(root, *node.getChild(static_cast<uint32_t>(i)), depth + 1, out);
  }
}

}  // namespace

std::string describeMetadata(const MenuNode& metaData) {
  std::string text;
  for (int32_t i = 0; i < metaData.getChildCount(); ++i) {
    // Covers direct children only; nodes deeper down do not appear.
    text += describeMetadataNode(*metaData.getChild(static_cast<uint32_t>(i)));
  }
  return text;
}

std::string describeTree(const MenuNode& root) {
  std::string text;
  describeNode(root, root, 0, text);
  return text;
}
