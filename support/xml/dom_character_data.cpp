/*
 * Builds the character data operations on the node value alone: reads and appends go through
 * getNodeValue and setNodeValue, and clones through copyAs.
 */
#include "support/xml/dom_character_data.h"

#include "support/xml/dom_exception.h"

// With data "abcdef", offset 4 and count 5 give "ef"; an offset equal to the length gives an empty
// text.
std::u16string DOMCharacterData::substringData(uint32_t offset, uint32_t count) const {
  return getNodeValue().substr(offset, count);
}

// The joined text is complete before setNodeValue replaces the old one, so text may view this
// node's own data.
void DOMCharacterData::appendData(std::u16string_view text) { setNodeValue(getNodeValue() + std::u16string(text)); }

void DOMCharacterData::insertData() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMCharacterData::insertData()");
}

void DOMCharacterData::deleteData() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMCharacterData::deleteData()");
}

void DOMCharacterData::replaceData() const {
  dom_detail::throwNotSupported(u"NOT_SUPPORTED_ERR DOMCharacterData::replaceData()");
}

std::unique_ptr<DOMNodeVirtual> DOMComment::cloneNode(bool) const { return copyAs<DOMComment>(); }

DOMText* DOMText::splitText(uint32_t) { return nullptr; }

std::unique_ptr<DOMNodeVirtual> DOMCDATASection::cloneNode(bool) const { return copyAs<DOMCDATASection>(); }
