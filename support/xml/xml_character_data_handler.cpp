/*
 * Reads and writes nodes that are plain data between an opening and a closing markup token. The
 * parser calls parse once it has accepted the opening token; the data is then cut straight from
 * the text up to the first closing token, so markup inside it is not interpreted. The constructors
 * choose the tokens and the line-end rule, and makeNode supplies the node to fill.
 */
#include <memory>
#include <string>

#include "support/wide_stream.h"
#include "support/xml/dom_character_data.h"
#include "support/xml/dom_exception.h"
#include "support/xml/xml_layout.h"
#include "support/xml/xml_markup.h"
#include "support/xml/xml_node_handler.h"
#include "support/xml/xml_tokenizer.h"

using namespace xml_markup;

void XmlCharacterDataHandler::parse(DOMNodeVirtual& parent, std::u16string_view, XmlTokenizer& tokenizer,
                                    XmlDomParser&) const {
  const std::u16string_view data = tokenizer.readUntil(close_);
  tokenizer.commit();
  // With no closing token, readUntil ran to the end of the text, so this token comes back empty
  // and the error is raised.
  const std::u16string_view found = tokenizer.nextToken();
  if (found != close_) {
    throw DOMException(DOMException::INVALID_CHARACTER_ERR, u"After: " + std::u16string(data) + u" expected " +
                                                                std::u16string(close_) + u" , found: " +
                                                                std::u16string(found));
  }
  tokenizer.commit();
  std::unique_ptr<DOMCharacterData> node = makeNode();
  node->appendData(data);
  parent.appendChild(std::move(node));
}

void XmlCharacterDataHandler::write(const DOMNodeVirtual& node, WideOutputStream& out, int32_t depth, bool pretty,
                                    const XmlDomParser&) const {
  if (pretty) xml_layout::writeIndent(out, depth);
  out.write(open_);
  // Reading skips this space again, as nextToken passes the white space after the opening token.
  out.write(kSpace);
  out.write(node.getNodeValue());
  out.write(kSpace);
  out.write(close_);
  if (pretty || alwaysEndLine_) xml_layout::endLine(out);
}

XmlCommentHandler::XmlCommentHandler() : XmlCharacterDataHandler(kCommentOpen, kCommentClose, true) {}

std::unique_ptr<DOMCharacterData> XmlCommentHandler::makeNode() const { return std::make_unique<DOMComment>(); }

XmlCDataHandler::XmlCDataHandler() : XmlCharacterDataHandler(kCDataOpen, kCDataClose, false) {}

std::unique_ptr<DOMCharacterData> XmlCDataHandler::makeNode() const {
  auto section = std::make_unique<DOMCDATASection>();
  section->setNodeName(kCDataNodeName);
  return section;
}
