// Writing the MetaData element and its twenty kinds of children.

#include <string>

#include "project/metadata_nodes.h"
#include "project/node_class.h"
#include "project/xml/attribute_writing.h"
#include "project/xml/menu_xml_writer.h"
#include "project/xml/metadata_elements.h"
#include "support/exceptions.h"
#include "support/text_convert.h"

using namespace project_xml;

// Walks the children itself instead of using writeChildren, since the accepted kinds come from the
// metadata lookup and not from a list of writers. A kind added to that lookup is accepted here
// without a change.
void MenuXmlWriter::writeMetaDataChildren(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const auto& metaData = nodeOfClass<MetaData>(node);
  DOMElement& element = appendElement(document, parent, MetaData::kTypeName);
  setAlways(element, u"objectID", metaData.getObjectID());
  setIfNotEmpty(element, u"version", metaData.getVersion());
  for (int32_t i = 0; i < node.getChildCount(); ++i) {
    const MenuNode* child = node.getChild(static_cast<uint32_t>(i));
    if (!child) continue;
    // This check also guards writeMetadataElement, which dereferences the same lookup without
    // testing it.
    if (!findMetadataElement(child->getTypeName())) {
      throw PemuException("Unhandled MetaData child : " + toNarrow(child->getTypeName()) + " in writeMetaDataChildren");
    }
    writeMetadataElement(document, element, *child);
  }
}

// The children of a metadata node are never written.
void MenuXmlWriter::writeMetadataElement(DOMDocument& document, DOMElement& parent, const MenuNode& node) const {
  const MetadataElement& layout = *findMetadataElement(node.getTypeName());
  // Must come before writtenValue, which receives a plain MenuNode. A mismatch throws before any
  // element is appended for the node.
  if (!layout.holds(node)) throwWrongNodeClass(node);
  DOMElement& element = appendElement(document, parent, layout.name);
  setAlways(element, u"objectID", node.getObjectID());
  for (const MetadataAttribute& attribute : layout.attributes) {
    // The value arrives as text for integer attributes too, so no branch on the form is needed as
    // in the reader. Attributes without the flag below are written even when the text is empty.
    const std::u16string value = attribute.writtenValue(node);
    if (attribute.writtenOnlyWhenNotEmpty) {
      setIfNotEmpty(element, attribute.name, value);
    } else {
      setAlways(element, attribute.name, value);
    }
  }
}
