/*
 * Turns a parsed XML document into a tree of nodes, one node per accepted element. readProjectTree
 * finds the root element, registers a factory and calls readDocument, which makes the root node
 * and lets readRoot fill it. From there readChildren drives the descent: it matches a child's name
 * against a list, makes the node and calls the paired member function, which may call readChildren
 * again. The factory list is the only state kept between calls and must be filled before a read,
 * or the first node already throws.
 */
#include "project/xml/menu_xml_reader.h"

#include <memory>
#include <utility>

#include "project/menu_node.h"
#include "project/menu_nodes.h"
#include "project/node_class.h"
#include "project/node_factory.h"
#include "support/exceptions.h"
#include "support/text_convert.h"
#include "support/xml/dom.h"

namespace {

const DOMNodeVirtual* findAttribute(const DOMElement& element, std::u16string_view name) {
  return element.getAttributes()->getNamedItem(name);
}

// Deletes a tree whose reading failed, taking it out of the parent it was hung under first.
struct UnfinishedTree {
  // A null root means that there is nothing left to clean up.
  MenuNode* root;
  MenuNode* parent;
  ~UnfinishedTree() {
    if (!root) return;
    // Without this step the parent would keep a pointer to the deleted root.
    if (parent) parent->removeChild(root);
    delete root;
  }
};

}  // namespace

void MenuXmlReader::registerFactory(MenuFactoryInterface* factory) { factories_.push_back(factory); }

MenuNode* MenuXmlReader::createNodeForTag(std::u16string tag, MenuNode* parent) {
  for (MenuFactoryInterface* factory : factories_) {
    if (MenuNode* node = factory->create(tag, parent)) {
      // The tag is stored because later code goes by the type name; the nesting count for titles,
      // for one, compares it.
      node->setTypeName(tag);
      return node;
    }
  }
  throw PemuException("Can't instantiate node unhandled tag name : " + toNarrow(tag));
}

// For objectID, "12abc" gives 12, "abc" gives 0 and an absent attribute gives -1, so a written
// "-1" cannot be told from an absent one.
int32_t MenuXmlReader::getIntAttribute(const DOMElement& element, std::u16string_view name) const {
  const DOMNodeVirtual* attribute = findAttribute(element, name);
  return attribute ? wstringToInt(attribute->getNodeValue()) : -1;
}

std::u16string MenuXmlReader::getStringAttribute(const DOMElement& element, std::u16string_view name) const {
  const DOMNodeVirtual* attribute = findAttribute(element, name);
  return attribute ? attribute->getNodeValue() : std::u16string();
}

double MenuXmlReader::getDoubleAttribute(const DOMElement& element, std::u16string_view name) const {
  const DOMNodeVirtual* attribute = findAttribute(element, name);
  return attribute ? wstringToDouble(attribute->getNodeValue()) : -1.0;
}

MenuNode* MenuXmlReader::readDocument(const DOMNodeVirtual& element, MenuNode* parent) {
  if (element.getNodeType() != DOMNodeVirtual::ELEMENT_NODE || element.getNodeName() != PemuMediaManager::kTypeName) {
    throw PemuException("Root not found type: " + toNarrow(element.getNodeName()));
  }
  // If making the root throws, the guard does not exist yet and has nothing to delete; from here
  // on it covers every failure.
  UnfinishedTree tree{createNodeForTag(element.getNodeName(), parent), parent};
  readRoot(static_cast<const DOMElement&>(element), *tree.root);
  // The exchange disarms the guard before its destructor runs; returning tree.root directly would
  // hand out a deleted node.
  return std::exchange(tree.root, nullptr);
}

void MenuXmlReader::readRoot(const DOMElement& element, MenuNode& node) {
  auto& root = nodeOfClass<PemuMediaManager>(node);
  root.setObjectID(getIntAttribute(element, u"objectID"));
  root.setStartingMenuID(getIntAttribute(element, u"startingMenuID"));
  root.setDefaultMenuLanguage(getStringAttribute(element, u"defaultMenuLanguage"));
  const std::u16string version = getStringAttribute(element, u"version");
  // An absent or empty version leaves the one the node was made with, unlike the attributes above,
  // which are overwritten.
  if (!version.empty()) root.setVersion(version);

  // The list fixes which names may occur, not their order or number, so a second Media element is
  // read like the first.
  readChildren(element, node,
               {{u"LanguageMenus", &MenuXmlReader::readLanguageMenusElement},
                {u"Media", &MenuXmlReader::readMedia},
                {u"PemuMediaMenu", &MenuXmlReader::readPemuMediaMenu},
                {u"MetaData", &MenuXmlReader::readMetaData},
                {u"TranslationTable", &MenuXmlReader::readTranslationTable}},
               "Unhandled PemuMediaManager child : ");
}

void MenuXmlReader::readChildren(const DOMElement& element, MenuNode& node, std::initializer_list<ChildReader> accepted,
                                 std::string_view unhandledMessage) {
  // By index: the child list is the one place that knows every child's position.
  const DOMNodeList& children = *element.getChildNodes();
  for (uint32_t i = 0; i < children.getLength(); ++i) {
    const DOMNodeVirtual& child = *children.item(i);
    if (child.getNodeType() == DOMNodeVirtual::COMMENT_NODE) continue;
    const ChildReader* reader = nullptr;
    if (child.getNodeType() == DOMNodeVirtual::ELEMENT_NODE) {
      for (const ChildReader& candidate : accepted) {
        if (candidate.name == child.getNodeName()) {
          reader = &candidate;
          break;
        }
      }
    }
    // This stands before the node is made, so a name outside the list is refused even if a factory
    // knows it. Text nodes end here too, since they never get a reader.
    if (!reader) throw PemuException(std::string(unhandledMessage) + toNarrow(child.getNodeName()));
    // The new node already hangs under its parent, so if its reader throws, deleting the root
    // takes it along.
    MenuNode* made = createNodeForTag(child.getNodeName(), &node);
    (this->*reader->read)(static_cast<const DOMElement&>(child), *made);
  }
}

void MenuXmlReader::refuseChildNodes(const DOMElement& element, std::string_view message) {
  if (element.hasChildNodes()) throw PemuException(std::string(message));
}

std::unique_ptr<MenuNode> readProjectTree(const DOMDocument& document) {
  for (const DOMNodeVirtual* node = document.getFirstChild(); node; node = node->getNextSibling()) {
    if (node->getNodeName() != PemuMediaManager::kTypeName) continue;
    // The factory is declared before the reader, which holds a bare pointer to it, and so is
    // destroyed after it.
    MenuGeneratorFactory factory;
    MenuXmlReader reader;
    reader.registerFactory(&factory);
    return std::unique_ptr<MenuNode>(reader.readDocument(*node, nullptr));
  }
  return nullptr;
}
