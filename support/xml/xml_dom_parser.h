#pragma once
// Reads a small XML dialect into a document and writes document trees back as text.
//
// The dialect: an optional XML declaration, elements with attributes and namespace prefixes, comments, CDATA
// sections and text. A document type declaration is refused. Text makes no node of its own: the last run of text
// inside an element becomes that element's node value, as written. The five predefined entities are decoded in
// attribute values only; in a double-quoted value every other character, the backslash included, stands for
// itself, while names and unquoted values take a backslash as an escape of the delimiter after it.
//
// Syntax errors throw DOMException. Bytes that are not UTF-8 throw std::runtime_error instead, so that callers
// can tell a broken file from a malformed document.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "support/xml/dom_document.h"
#include "support/xml/xml_node_handler.h"
#include "support/xml/xml_tokenizer.h"

class WideOutputStream;

class XmlDomParser {
 public:
  // Elements may nest this deep; one more level is refused rather than risking the stack.
  static constexpr uint32_t kMaxNestingDepth = 1000;

  // Parses `length` bytes of UTF-8 (a leading byte-order mark is skipped) into a new document, which the caller
  // owns. The parser may be used for any number of documents in turn.
  std::unique_ptr<DOMDocument> parse(const uint8_t* bytes, size_t length);
  std::unique_ptr<DOMDocument> parseText(std::u16string text);
  // The node loop: reads nodes into `parent` up to its end tag (or, for a document, to the end of the text).
  void parseNodes(DOMNodeVirtual& parent, XmlTokenizer& tokenizer);

  // Writes `node` and its subtree: elements, CDATA sections, comments and documents; any other kind writes
  // nothing. Neither an XML declaration nor a byte-order mark is ever written. Element and attribute names are
  // written as they are; attribute values have &, ", ', > and < escaped; text values and comment and CDATA data
  // are written as they stand.
  void write(WideOutputStream& out, int32_t depth, bool pretty, const DOMNodeVirtual& node) const;

 private:
  void parseEndTag(const DOMNodeVirtual& parent, XmlTokenizer& tokenizer) const;

  XmlTokenizer tokenizer_;
  XmlElementHandler elementHandler_;
  XmlDocumentHandler documentHandler_;
  XmlCommentHandler commentHandler_;
  XmlCDataHandler cdataHandler_;
  // How many node loops are running, the document's included: the depth of the element the innermost one opens.
  uint32_t nestingDepth_ = 0;
};
