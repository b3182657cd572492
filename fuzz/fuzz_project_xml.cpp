// Any document must read into a tree or fail with PemuException; whatever reads must write back, and the text
// written must read again into a tree that writes the same text. Every tree read must validate without a throw,
// and its metadata must turn into a chunk or fail with PemuException.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "project/menu_node.h"
#include "project/metadata/metadata_wrapper.h"
#include "project/node_factory.h"
#include "project/validate/menu_tree_validator.h"
#include "project/xml/menu_xml_reader.h"
#include "project/xml/menu_xml_writer.h"
#include "support/exceptions.h"
#include "support/wide_stream.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"

namespace {

std::unique_ptr<MenuNode> read(const DOMDocument& document) {
  const DOMNodeVirtual* top = document.getFirstChild();
  if (!top) return nullptr;
  MenuGeneratorFactory factory;
  MenuXmlReader reader;
  reader.registerFactory(&factory);
  try {
    return std::unique_ptr<MenuNode>(reader.readDocument(*top, nullptr));
  } catch (const PemuException&) {
    return nullptr;
  }
}

std::u16string write(const MenuNode& root) {
  WideStringStream out;
  MenuXmlWriter().writePemuMediaManager(out, root);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<DOMDocument> document;
  try {
    document = XmlDomParser().parse(data, size);
  } catch (const DOMException&) {
    return 0;
  } catch (const std::runtime_error&) {
    return 0;
  }
  const std::unique_ptr<MenuNode> tree = read(*document);
  if (!tree) return 0;
  const std::u16string text = write(*tree);
  const std::unique_ptr<MenuNode> again = read(*XmlDomParser().parseText(text));
  if (!again || write(*again) != text) std::abort();

  MenuTreeValidator validator;
  validator.setMaxErrorTextLength(5000);
  const bool valid = validator.validate(*tree, true);
  if (valid != (validator.getErrorCount() == 0)) std::abort();
  for (MenuNode* metaData : tree->getChildrenByType(u"MetaData")) {
    try {
      MetadataWrapper().buildMetadataChunk(*metaData);
    } catch (const PemuException&) {
    }
  }
  return 0;
}
