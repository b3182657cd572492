// Writing the media layer (menu tracks, titles, chapters, sources and tracks) and the translations.

#include <string>

#include "project/menu_nodes.h"
#include "project/node_class.h"
#include "project/xml/attribute_writing.h"
#include "project/xml/menu_xml_writer.h"
#include "project/xml/track_id.h"
#include "support/exceptions.h"
#include "support/xml/xml_dom_parser.h"

using namespace project_xml;

namespace {

// How deep `element` stands in the element tree being written, the root element being level 1. The walk stops
// once it is past `limit`: beyond that the exact number no longer matters.
uint32_t elementLevel(const DOMNodeVirtual& element, uint32_t limit) {
  // Level 1 for the root holds because the root element is never appended to the document, whose
  // node would otherwise be counted too. The result is at most limit + 1: with a limit of 10, an
  // element at level 50 yields 11.
  uint32_t level = 1;
  for (const DOMNodeVirtual* up = element.getParentNode(); up && level <= limit; up = up->getParentNode()) ++level;
  return level;
}

// The levels a title's own content adds below the title element: its sources, tracks and chapters, and the
// tracks of its chapters. Nested titles count for themselves when they are written.
uint32_t titleContentLevels(const MenuNode& title) {
  // Gives 0 for a title with no content of its own, 1 for sources, tracks or empty chapters, and 2
  // once a chapter has children. The deepest branch counts, not the sum: three tracks and one
  // chapter with tracks still give 2.
  uint32_t levels = 0;
  for (int32_t i = 0; i < title.getChildCount(); ++i) {
    const MenuNode* child = title.getChild(static_cast<uint32_t>(i));
    if (!child || child->getTypeName() == Title::kTypeName) continue;
    const uint32_t childLevels = child->getTypeName() == Chapter::kTypeName && child->getChildCount() > 0 ? 2 : 1;
    if (childLevels > levels) levels = childLevels;
  }
  return levels;
}

}  // namespace

// Uses only what MenuNode offers and so checks no class; the type name was matched in the root's
// list before the call.
void MenuXmlWriter::writeMedia(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  DOMElement& element = appendElement(document, parent, Media::kTypeName);
  setIfNotNegative(element, u"objectID", node.getObjectID());
  writeChildren(document, element, node,
                {{u"MenuTracks", &MenuXmlWriter::writeMenuTracks}, {u"Title", &MenuXmlWriter::writeTitle}},
                "Unhandled Media child : ", "writeMedia");
}

// Holds sources and tracks directly, without a title around them, through the same writers that
// titles use.
void MenuXmlWriter::writeMenuTracks(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  DOMElement& element = appendElement(document, parent, MenuTracks::kTypeName);
  setIfNotNegative(element, u"objectID", node.getObjectID());
  writeChildren(document, element, node,
                {{u"MediaSource", &MenuXmlWriter::writeMediaSource}, {u"MediaTrack", &MenuXmlWriter::writeMediaTrack}},
                "Unhandled MenuTracks child : ", "writeMenuTracks");
}

// All three attributes appear whatever their value, so a negative objectID is written here, while
// the containers above omit it. Children of a source are not visited.
void MenuXmlWriter::writeMediaSource(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& source = nodeOfClass<MediaSource>(node);
  DOMElement& element = appendElement(document, parent, MediaSource::kTypeName);
  setAlways(element, u"objectID", source.getObjectID());
  setAlways(element, u"mediaType", source.getMediaType());
  setAlways(element, u"location", source.getLocation());
}

void MenuXmlWriter::writeMediaTrack(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& track = nodeOfClass<MediaTrack>(node);
  DOMElement& element = appendElement(document, parent, MediaTrack::kTypeName);
  setAlways(element, u"objectID", track.getObjectID());
  setAlways(element, u"mediaSourceID", track.getMediaSourceID());
  setIfNotEmpty(element, u"sourceTrackID", track.getSourceTrackID());
  setAlways(element, u"trackID", track.getTrackID());
  // The trackID decides which pair of limits is written. The other pair is dropped even when it is
  // set, so a frame-counted track with a start time loses that time in the text. A start of 0 is
  // kept, as only negative values are left out.
  if (isFrameCountedTrack(track.getTrackID())) {
    setIfNotNegative(element, u"startFrame", track.getStartFrame());
    setIfNotNegative(element, u"endFrame", track.getEndFrame());
  } else {
    setIfNotNegative(element, u"startTime", track.getStartTime());
    setIfNotNegative(element, u"endTime", track.getEndTime());
  }
  setIfNotEmpty(element, u"languageCode", track.getLanguageCode());
  setIfNotNegative(element, u"translationLookupID", track.getTranslationLookupID());
  setAlways(element, u"type", track.getType());
}

// Calls itself through writeChildren for nested titles, so the depth check below runs anew for
// each of them and also bounds this recursion.
void MenuXmlWriter::writeTitle(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& title = nodeOfClass<Title>(node);
  // Titles nest without a bound of their own; a title is refused when it or its content would stand deeper than
  // the parser reads back, before the writing descends any further.
  const uint32_t limit = XmlDomParser::kMaxNestingDepth;
  // The sum is the title's own level plus its content. With a limit of 10 and a parent at level 8,
  // the title stands at 9: a track reaches 10 and passes, but a chapter with tracks reaches 11 and
  // is refused. The check comes before appendElement, so a refused title leaves no element behind.
  if (elementLevel(parent, limit) + 1 + titleContentLevels(node) > limit) {
    throw PemuException("Title nesting too deep in writeTitle");
  }
  DOMElement& element = appendElement(document, parent, Title::kTypeName);
  setIfNotNegative(element, u"objectID", title.getObjectID());
  setIfNotNegative(element, u"translationLookupID", title.getTranslationLookupID());
  // The two default tracks are written whatever their value, unlike the IDs above them.
  setAlways(element, u"defaultAudioTrack", title.getDefaultAudioTrack());
  setAlways(element, u"defaultSubtitleTrack", title.getDefaultSubtitleTrack());
  writeChildren(document, element, node,
                {{u"MediaSource", &MenuXmlWriter::writeMediaSource},
                 {u"MediaTrack", &MenuXmlWriter::writeMediaTrack},
                 {u"Chapter", &MenuXmlWriter::writeChapter},
                 {u"Title", &MenuXmlWriter::writeTitle}},
                "Unhandled Title child : ", "writeTitle");
}

// Tracks are the only children accepted, and they hold nothing further. titleContentLevels relies
// on this when it counts two levels for a chapter; a child kind with children of its own would
// need a change there as well.
void MenuXmlWriter::writeChapter(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& chapter = nodeOfClass<Chapter>(node);
  DOMElement& element = appendElement(document, parent, Chapter::kTypeName);
  setAlways(element, u"objectID", chapter.getObjectID());
  setIfNotNegative(element, u"translationLookupID", chapter.getTranslationLookupID());
  writeChildren(document, element, node, {{u"MediaTrack", &MenuXmlWriter::writeMediaTrack}},
                "Unhandled Chapter child : ", "writeChapter");
}

// The translations have a fixed depth of table, lookup and translation, and no type here can
// contain itself. That is why no depth check like the one for titles is needed.
void MenuXmlWriter::writeTranslationTable(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  DOMElement& element = appendElement(document, parent, TranslationTable::kTypeName);
  setIfNotNegative(element, u"objectID", node.getObjectID());
  writeChildren(document, element, node, {{u"TranslationLookup", &MenuXmlWriter::writeTranslationLookup}},
                "Unhandled TranslationTable child : ", "writeTranslationTable");
}

// The lookup carries no text itself, only an objectID; language and value sit on its Translation
// children, written in child order.
void MenuXmlWriter::writeTranslationLookup(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  DOMElement& element = appendElement(document, parent, TranslationLookup::kTypeName);
  setIfNotNegative(element, u"objectID", node.getObjectID());
  writeChildren(document, element, node, {{u"Translation", &MenuXmlWriter::writeTranslation}},
                "Unhandled Translation child : ", "writeTranslationLookup");
}

// Language and value are written even when empty, so an empty translation remains an element with
// a value attribute and does not look like one without a value.
void MenuXmlWriter::writeTranslation(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& translation = nodeOfClass<Translation>(node);
  DOMElement& element = appendElement(document, parent, Translation::kTypeName);
  setIfNotNegative(element, u"objectID", translation.getObjectID());
  setAlways(element, u"languageCode", translation.getLanguageCode());
  setAlways(element, u"value", translation.getValue());
}
