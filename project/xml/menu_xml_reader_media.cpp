// Reading the media layer (menu tracks, titles, chapters, sources and tracks) and the translations.

#include "project/menu_nodes.h"
#include "project/node_class.h"
#include "project/xml/menu_xml_reader.h"
#include "project/xml/track_id.h"
#include "support/text_convert.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"

namespace {

// How many titles, this one included, the title node stands in. The count stops once it is past `limit`.
uint32_t titleNesting(const MenuNode& title, uint32_t limit) {
  uint32_t level = 1;
  for (const MenuNode* up = title.getParent(); up && level <= limit; up = up->getParent()) {
    if (up->getTypeName() == Title::kTypeName) ++level;
  }
  return level;
}

}  // namespace

void MenuXmlReader::readMedia(const DOMElement& element, MenuNode& node) {
  node.setObjectID(getIntAttribute(element, u"objectID"));
  readChildren(element, node, {{u"MenuTracks", &MenuXmlReader::readMenuTracks}, {u"Title", &MenuXmlReader::readTitle}},
               "Unhandled Media child : ");
}

void MenuXmlReader::readMenuTracks(const DOMElement& element, MenuNode& node) {
  node.setObjectID(getIntAttribute(element, u"objectID"));
  readChildren(element, node,
               {{u"MediaSource", &MenuXmlReader::readMediaSource}, {u"MediaTrack", &MenuXmlReader::readMediaTrack}},
               "Unhandled MenuTracks child : ");
}

// Whatever a source holds is passed over.
void MenuXmlReader::readMediaSource(const DOMElement& element, MenuNode& node) {
  auto& source = nodeOfClass<MediaSource>(node);
  source.setObjectID(getIntAttribute(element, u"objectID"));
  source.setMediaType(getStringAttribute(element, u"mediaType"));
  source.setLocation(getStringAttribute(element, u"location"));
}

// Whatever a track holds is passed over.
void MenuXmlReader::readMediaTrack(const DOMElement& element, MenuNode& node) {
  auto& track = nodeOfClass<MediaTrack>(node);
  track.setObjectID(getIntAttribute(element, u"objectID"));
  track.setMediaSourceID(getIntAttribute(element, u"mediaSourceID"));
  track.setTrackID(getStringAttribute(element, u"trackID"));
  // Only the pair that fits the track's kind is read; the other pair keeps what the node was made with.
  if (isFrameCountedTrack(track.getTrackID())) {
    track.setStartFrame(getIntAttribute(element, u"startFrame"));
    track.setEndFrame(getIntAttribute(element, u"endFrame"));
  } else {
    track.setStartTime(getDoubleAttribute(element, u"startTime"));
    track.setEndTime(getDoubleAttribute(element, u"endTime"));
  }
  const std::u16string sourceTrackID = getStringAttribute(element, u"sourceTrackID");
  if (!sourceTrackID.empty()) track.setSourceTrackID(sourceTrackID);
  track.setLanguageCode(getStringAttribute(element, u"languageCode"));
  track.setTranslationLookupID(getIntAttribute(element, u"translationLookupID"));
  track.setType(getStringAttribute(element, u"type"));
}

void MenuXmlReader::readTitle(const DOMElement& element, MenuNode& node) {
  // A document read from a file cannot nest deeper than the parser reads; one built in memory could, and the
  // reading would descend one level per title.
  if (titleNesting(node, XmlDomParser::kMaxNestingDepth) > XmlDomParser::kMaxNestingDepth) {
    throw PemuException("Title nesting deeper than " + intToString(XmlDomParser::kMaxNestingDepth) + " levels");
  }
  auto& title = nodeOfClass<Title>(node);
  title.setObjectID(getIntAttribute(element, u"objectID"));
  title.setTranslationLookupID(getIntAttribute(element, u"translationLookupID"));
  title.setDefaultAudioTrack(getStringAttribute(element, u"defaultAudioTrack"));
  title.setDefaultSubtitleTrack(getStringAttribute(element, u"defaultSubtitleTrack"));
  readChildren(element, node,
               {{u"MediaSource", &MenuXmlReader::readMediaSource},
                {u"MediaTrack", &MenuXmlReader::readMediaTrack},
                {u"Chapter", &MenuXmlReader::readChapter},
                {u"Title", &MenuXmlReader::readTitle}},
               "Unhandled Title child : ");
}

void MenuXmlReader::readChapter(const DOMElement& element, MenuNode& node) {
  auto& chapter = nodeOfClass<Chapter>(node);
  chapter.setObjectID(getIntAttribute(element, u"objectID"));
  chapter.setTranslationLookupID(getIntAttribute(element, u"translationLookupID"));
  readChildren(element, node, {{u"MediaTrack", &MenuXmlReader::readMediaTrack}}, "Unhandled Chapter child : ");
}

void MenuXmlReader::readTranslationTable(const DOMElement& element, MenuNode& node) {
  node.setObjectID(getIntAttribute(element, u"objectID"));
  readChildren(element, node, {{u"TranslationLookup", &MenuXmlReader::readTranslationLookup}},
               "Unhandled TranslationTable child : ");
}

void MenuXmlReader::readTranslationLookup(const DOMElement& element, MenuNode& node) {
  node.setObjectID(getIntAttribute(element, u"objectID"));
  readChildren(element, node, {{u"Translation", &MenuXmlReader::readTranslation}},
               "Unhandled translationLookup child : ");
}

void MenuXmlReader::readTranslation(const DOMElement& element, MenuNode& node) {
  auto& translation = nodeOfClass<Translation>(node);
  translation.setObjectID(getIntAttribute(element, u"objectID"));
  translation.setLanguageCode(getStringAttribute(element, u"languageCode"));
  translation.setValue(getStringAttribute(element, u"value"));
  refuseChildNodes(element, "Translation nodes cannot have children.");
}
