/*
 * Turns a DOM tree into indented text that tests can compare as a string. dumpTree starts dump at
 * depth 0 with an empty string; dump appends the node's own line, then its attributes, its
 * namespace declarations and its children, calling itself one level deeper for each child. Names,
 * prefixes and values pass through plain on the way.
 */
#include "xml_dump.h"

#include <cstdio>

#include "support/xml/dom.h"

namespace {

// Doubling the backslash keeps a literal "\t" in the text apart from a real tab, and escaping "]"
// leaves the closing bracket of a value unambiguous.
std::string plain(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) {
    if (c == u'\\')
      out += "\\\\";
    else if (c == u']')
      out += "\\]";
    else if (c == u'\t')
      out += "\\t";
    else if (c == u'\n')
      out += "\\n";
    else if (c == u'\r')
      out += "\\r";
    else if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else {
      // Backslash, "u", four hex digits and the terminator take 7 of the 8 bytes. Escaping goes
      // unit by unit, so a surrogate pair shows as two codes.
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
      out += code;
    }
  }
  return out;
}

std::string escaped(const std::u16string& text) { return "[" + plain(text) + "]"; }

void dump(const DOMNodeVirtual& node, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  out += indent;
  switch (node.getNodeType()) {
    case DOMNodeVirtual::DOCUMENT_NODE:
      out += "#document";
      if (!node.getNodeValue().empty()) out += " " + escaped(node.getNodeValue());
      break;
    case DOMNodeVirtual::ELEMENT_NODE:
      out += "E " + plain(node.getNodeName());
      if (!node.getPrefix().empty()) out += " p=" + plain(node.getPrefix());
      if (!node.getNamespaceURI().empty()) out += " ns=" + escaped(node.getNamespaceURI());
      if (!node.getNodeValue().empty()) out += " " + escaped(node.getNodeValue());
      break;
    case DOMNodeVirtual::COMMENT_NODE:
      out += "C " + escaped(node.getNodeValue());
      break;
    case DOMNodeVirtual::CDATA_SECTION_NODE:
      out += "D " + plain(node.getNodeName()) + "=" + escaped(node.getNodeValue());
      break;
    // An unexpected type still gets a line, so it shows up as a difference.
    default:
      out += "? type " + std::to_string(node.getNodeType());
  }
  out += "\n";
  // Both maps are read for each kind of node, so a node without entries must return an empty map,
  // not null.
  const DOMNamedNodeMap* attributes = node.getAttributes();
  for (uint32_t i = 0; i < attributes->getLength(); ++i) {
    out += indent + "  A " + plain(attributes->item(i)->getNodeName()) + "=" +
           escaped(attributes->item(i)->getNodeValue()) + "\n";
  }
  const DOMNamedNodeMap* declarations = node.getNamespaceDeclarations();
  for (uint32_t i = 0; i < declarations->getLength(); ++i) {
    out += indent + "  N " + plain(declarations->item(i)->getNodeName()) + "=" +
           escaped(declarations->item(i)->getNodeValue()) + "\n";
  }
  for (const DOMNodeVirtual* child = node.getFirstChild(); child; child = child->getNextSibling()) {
    dump(*child, depth + 1, out);
  }
}

}  // namespace

std::string dumpTree(const DOMNodeVirtual& node) {
  std::string out;
  dump(node, 0, out);
  return out;
}
