/*
 * Writes a document by handing its children, in sibling order, back to the parser's write, which
 * picks the handler for each kind; the document adds no text of its own.
 */
#include "support/xml/xml_dom_parser.h"
#include "support/xml/xml_node_handler.h"

void XmlDocumentHandler::parse(DOMNodeVirtual&, std::u16string_view, XmlTokenizer&, XmlDomParser&) const {}

void XmlDocumentHandler::write(const DOMNodeVirtual& node, WideOutputStream& out, int32_t depth, bool pretty,
                               const XmlDomParser& parser) const {
  for (const DOMNodeVirtual* child = node.getFirstChild(); child; child = child->getNextSibling()) {
    parser.write(out, depth, pretty, *child);
  }
}
