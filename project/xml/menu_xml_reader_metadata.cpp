// Reading the MetaData element and its twenty kinds of children.

#include "project/metadata_nodes.h"
#include "project/node_class.h"
#include "project/xml/menu_xml_reader.h"
#include "project/xml/metadata_elements.h"
#include "support/exceptions.h"
#include "support/text_convert.h"
#include "support/xml/dom.h"

void MenuXmlReader::readMetaData(const DOMElement& element, MenuNode& node) {
  auto& metaData = nodeOfClass<MetaData>(node);
  metaData.setObjectID(getIntAttribute(element, u"objectID"));
  const std::u16string version = getStringAttribute(element, u"version");
  // A missing or empty version leaves the node's present one in place instead of overwriting it
  // with an empty string.
  if (!version.empty()) metaData.setVersion(version);

  const DOMNodeList& children = *element.getChildNodes();
  for (uint32_t i = 0; i < children.getLength(); ++i) {
    const DOMNodeVirtual& child = *children.item(i);
    if (child.getNodeType() == DOMNodeVirtual::COMMENT_NODE) continue;
    // Comments are the only nodes skipped; text and unknown elements end the reading. The name is
    // checked before a node is made, so a refused child adds nothing to the tree. The check also
    // makes the cast below valid.
    if (child.getNodeType() != DOMNodeVirtual::ELEMENT_NODE || !findMetadataElement(child.getNodeName())) {
      throw PemuException("Unhandled Metadata child : " + toNarrow(child.getNodeName()));
    }
    MenuNode* made = createNodeForTag(child.getNodeName(), &node);
    readMetadataElement(static_cast<const DOMElement&>(child), *made);
  }
}

// Every attribute is stored, present or not; whatever the element holds is passed over.
void MenuXmlReader::readMetadataElement(const DOMElement& element, MenuNode& node) {
  // The lookup result is dereferenced unchecked: callers must pass an element whose name
  // findMetadataElement knows, as readMetaData ensures.
  const MetadataElement& layout = *findMetadataElement(element.getNodeName());
  // The store functions below take a plain MenuNode, so the class has to be confirmed before the
  // first of them runs.
  if (!layout.holds(node)) throwWrongNodeClass(node);
  node.setObjectID(getIntAttribute(element, u"objectID"));
  for (const MetadataAttribute& attribute : layout.attributes) {
    if (attribute.form == MetadataAttribute::Form::Integer) {
      attribute.storeInteger(node, getIntAttribute(element, attribute.name));
    } else {
      attribute.storeText(node, getStringAttribute(element, attribute.name));
    }
  }
}
