// Any bytes must parse to a document or fail with one of the parser's two errors, within bounds and without
// hanging; whatever parses must walk and write back, and what is written must be safe to parse again.
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "support/utf8.h"
#include "support/wide_stream.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"

namespace {

size_t countNodes(const DOMNodeVirtual& node) {
  size_t count = 1 + node.getAttributes()->getLength() + node.getNamespaceDeclarations()->getLength();
  for (const DOMNodeVirtual* child = node.getFirstChild(); child; child = child->getNextSibling()) {
    count += countNodes(*child);
  }
  return count;
}

std::unique_ptr<DOMDocument> tryParse(XmlDomParser& parser, const uint8_t* data, size_t size) {
  try {
    return parser.parse(data, size);
  } catch (const DOMException&) {
  } catch (const std::runtime_error&) {
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XmlDomParser parser;
  const std::unique_ptr<DOMDocument> document = tryParse(parser, data, size);
  if (!document) return 0;
  countNodes(*document);
  for (const bool pretty : {true, false}) {
    WideStringStream out;
    parser.write(out, 0, pretty, *document);
    const std::optional<std::string> bytes = encodeUtf8String(out.str());
    if (bytes) tryParse(parser, reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  }
  return 0;
}
