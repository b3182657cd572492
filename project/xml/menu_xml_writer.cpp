/*
 * Starts the writing of a node tree and supplies the child walk that the element writers share.
 * The root's attributes go onto a new element, then each child is matched by type name against a
 * list of member functions. The chosen writer makes its own element and, where its node may hold
 * children, starts the walk again with its own list, so the recursion follows the node tree. A
 * child type absent from the list ends the whole write with an exception.
 */
#include "project/xml/menu_xml_writer.h"

#include <memory>
#include <string>

#include "project/menu_nodes.h"
#include "project/node_class.h"
#include "project/xml/attribute_writing.h"
#include "support/exceptions.h"
#include "support/text_convert.h"
#include "support/wide_stream.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"

using namespace project_xml;

void MenuXmlWriter::writePemuMediaManager(WideOutputStream& out, const MenuNode& root) const {
  const auto& manager = nodeOfClass<PemuMediaManager>(root);
  // Locals are destroyed in reverse order, so the root element goes before the document that
  // created it, and the document before its type. Keep this order when adding to them.
  DOMImplementation implementation;
  const std::unique_ptr<DOMDocumentType> type = implementation.createDocumentType(u"doc", u"12345", u"6789");
  const std::unique_ptr<DOMDocument> document = implementation.createDocument(u"", root.getTypeName(), type.get());
  // The root element heads a tree of its own: only that tree becomes text, never the document around it.
  const std::unique_ptr<DOMElement> rootElement = document->createElement(root.getTypeName());
  setIfNotNegative(*rootElement, u"objectID", manager.getObjectID());
  setIfNotNegative(*rootElement, u"startingMenuID", manager.getStartingMenuID());
  setIfNotEmpty(*rootElement, u"defaultMenuLanguage", manager.getDefaultMenuLanguage());
  setIfNotEmpty(*rootElement, u"version", manager.getVersion());
  writeRootChildren(*document, *rootElement, root);
  XmlDomParser().write(out, 0, true, *rootElement);
}

// Menus may hang directly under the root as well as inside a language group; both places use
// writePemuMediaMenu. Errors name the public operation, not this helper.
void MenuXmlWriter::writeRootChildren(DOMDocument& document, DOMElement& rootElement, const MenuNode& root) const {
  writeChildren(document, rootElement, root,
                {{u"LanguageMenus", &MenuXmlWriter::writeLanguageMenu},
                 {u"Media", &MenuXmlWriter::writeMedia},
                 {u"PemuMediaMenu", &MenuXmlWriter::writePemuMediaMenu},
                 {u"TranslationTable", &MenuXmlWriter::writeTranslationTable},
                 {u"MetaData", &MenuXmlWriter::writeMetaDataChildren}},
                "Unhandled PemuMediaManager child : ", "writePemuMediaManager");
}

void MenuXmlWriter::writeChildren(DOMDocument& document, DOMElement& element, const MenuNode& node,
                                  std::initializer_list<ChildWriter> accepted, std::string_view unhandledMessage,
                                  std::string_view operation) const {
  for (int32_t i = 0; i < node.getChildCount(); ++i) {
    const MenuNode* child = node.getChild(static_cast<uint32_t>(i));
    // An empty child slot is skipped without an error.
    if (!child) continue;
    // Points into the caller's braced list, which stays alive until this call returns.
    const ChildWriter* writer = nullptr;
    for (const ChildWriter& candidate : accepted) {
      if (candidate.typeName == child->getTypeName()) {
        writer = &candidate;
        break;
      }
    }
    if (!writer) {
      throw PemuException(std::string(unhandledMessage) + toNarrow(child->getTypeName()) + " in " +
                          std::string(operation));
    }
    (this->*writer->write)(document, element, *child);
  }
}
