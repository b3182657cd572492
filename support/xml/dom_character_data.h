#pragma once
// Character data nodes: comments, CDATA sections and plain text. The data is the node value, read and written
// with getNodeValue and setNodeValue.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "support/xml/dom_node.h"

class DOMCharacterData : public DOMNodeVirtual {
 public:
  DOMCharacterData() : DOMNodeVirtual(TEXT_NODE) {}

  // At most `count` units of the data from `offset` on; std::out_of_range for an offset past the end.
  std::u16string substringData(uint32_t offset, uint32_t count) const;
  void appendData(std::u16string_view text);
  [[noreturn]] void insertData() const;
  [[noreturn]] void deleteData() const;
  [[noreturn]] void replaceData() const;

 protected:
  explicit DOMCharacterData(uint16_t nodeType) : DOMNodeVirtual(nodeType) {}

  // A new node of kind `Kind` with this node's name and data: what cloning a comment or CDATA section makes.
  template <class Kind>
  std::unique_ptr<DOMNodeVirtual> copyAs() const {
    auto copy = std::make_unique<Kind>();
    copy->setNodeName(getNodeName());
    copy->setNodeValue(getNodeValue());
    return copy;
  }
};

class DOMComment : public DOMCharacterData {
 public:
  DOMComment() : DOMCharacterData(COMMENT_NODE) {}

  // A new comment with the same name and data.
  std::unique_ptr<DOMNodeVirtual> cloneNode(bool deep) const override;
};

class DOMText : public DOMCharacterData {
 public:
  DOMText() : DOMCharacterData(TEXT_NODE) {}

  // Text is never split: changes nothing and returns null.
  DOMText* splitText(uint32_t offset);

 protected:
  explicit DOMText(uint16_t nodeType) : DOMCharacterData(nodeType) {}
};

class DOMCDATASection : public DOMText {
 public:
  DOMCDATASection() : DOMText(CDATA_SECTION_NODE) {}

  // A new CDATA section with the same name and data.
  std::unique_ptr<DOMNodeVirtual> cloneNode(bool deep) const override;
};
