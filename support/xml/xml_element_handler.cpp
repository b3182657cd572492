/*
 * Reads an element from its tag name to its end and writes it back with its attributes and
 * content. Reading attaches the element to its parent, collects declarations and attributes,
 * resolves the prefix, and then lets the parser's node loop read the content, which may lead back
 * here for nested elements. Writing mirrors this: start tag, declarations not already in force,
 * attributes, then children through the parser, or the text value, or an empty tag. Namespace
 * declarations live in a map apart from the attributes, under the bare prefix.
 */
#include <memory>
#include <string>

#include "support/wide_stream.h"
#include "support/xml/dom_element.h"
#include "support/xml/dom_exception.h"
#include "support/xml/qualified_name.h"
#include "support/xml/xml_dom_parser.h"
#include "support/xml/xml_layout.h"
#include "support/xml/xml_markup.h"
#include "support/xml/xml_node_handler.h"
#include "support/xml/xml_tokenizer.h"

using namespace xml_markup;

namespace {

// "prefix:name", or the bare name when there is no prefix.
void writeQualifiedName(WideOutputStream& out, const DOMNodeVirtual& node) {
  if (!node.getPrefix().empty()) {
    out.write(node.getPrefix());
    out.write(kColon);
  }
  out.write(node.getNodeName());
}

void writeEndTag(WideOutputStream& out, const DOMNodeVirtual& node) {
  out.write(kEndTagOpen);
  writeQualifiedName(out, node);
  out.write(kTagClose);
}

// A declaration that an element above already makes, with the same URI, need not be repeated.
bool inheritsDeclaration(const DOMNodeVirtual& element, const DOMNodeVirtual& declaration) {
  // The search starts at the parent, because one from the element itself would find this very
  // declaration. A prefix bound to another URI further up must be declared again.
  const DOMNodeVirtual* parent = element.getParentNode();
  if (!parent) return false;
  const std::u16string* inherited = parent->lookupNamespaceURI(declaration.getNodeName());
  return inherited && *inherited == declaration.getNodeValue();
}

}  // namespace

void XmlElementHandler::parse(DOMNodeVirtual& parent, std::u16string_view name, XmlTokenizer& tokenizer,
                              XmlDomParser& parser) const {
  // The element joins the tree before anything else is read, so that the namespace lookup below
  // can reach the elements above it. The parent owns it from here on.
  DOMElement* element = parent.appendChild(std::make_unique<DOMElement>());
  const dom_detail::QualifiedName qualified = dom_detail::splitQualifiedName(name);
  element->setNodeName(qualified.local);
  // Attributes come before the prefix is resolved, because a tag may declare its own prefix, as in
  // <p:a xmlns:p="u">. The name is set earlier still, since attribute errors quote it.
  parseAttributes(*element, tokenizer);
  if (qualified.hasPrefix()) {
    // The element's own declarations count, then those of the elements above it.
    const std::u16string* uri = element->lookupNamespaceURI(qualified.prefix);
    if (!uri) {
      throw DOMException(DOMException::NAMESPACE_ERR,
                         u"No namespaceUri defined for: " + std::u16string(qualified.prefix));
    }
    element->setPrefix(qualified.prefix);
    element->setNamespaceURI(*uri);
  }
  // parseAttributes leaves the closing token uncommitted, so it is read again here.
  const std::u16string_view end = tokenizer.nextToken();
  if (end == kTagClose) {
    tokenizer.commit();
    parser.parseNodes(*element, tokenizer);
  } else if (end == kEmptyTagClose) {
    tokenizer.commit();
  } else {
    // Only the end of the text leads here, as parseAttributes stops at nothing else but the two
    // closing tokens.
    throw DOMException(DOMException::INVALID_CHARACTER_ERR,
                       u"Missing end delimeter for: " + std::u16string(qualified.local));
  }
}

void XmlElementHandler::parseAttributes(DOMNodeVirtual& element, XmlTokenizer& tokenizer) {
  for (;;) {
    const std::u16string_view name = tokenizer.nextToken();
    if (name.empty() || name == kTagClose || name == kEmptyTagClose) return;
    tokenizer.commit();
    if (tokenizer.nextToken() != kEquals) {
      throw DOMException(DOMException::NOT_FOUND_ERR, u"Element: " + element.getNodeName() + u" Token: " +
                                                          std::u16string(kEquals) +
                                                          u" is missing after attribute name: " + std::u16string(name));
    }
    // This also passes the white space after the "=", so the next character is the first of the
    // value.
    tokenizer.commit();
    std::u16string value;
    if (tokenizer.peekChar() == u'"') {
      // Inside double quotes a backslash is an ordinary character, so any value the writer writes reads back
      // unchanged.
      const std::optional<std::u16string_view> quoted = tokenizer.readQuoted(u'"');
      if (!quoted) {
        throw DOMException(DOMException::INVALID_CHARACTER_ERR,
                           u"Missing end quote for attribute: " + std::u16string(name));
      }
      tokenizer.commit();
      value = XmlTokenizer::decodeEntities(*quoted);
    } else {
      // Unquoted (or single-quoted, where the quotes are part of the value): the value is the next token.
      const std::u16string_view token = tokenizer.nextToken();
      tokenizer.commit();
      value = XmlTokenizer::removeEscapes(XmlTokenizer::decodeEntities(token));
    }
    auto attr = std::make_unique<DOMAttr>();
    attr->setNodeValue(value);
    if (name.find(kNamespaceDeclaration) != std::u16string_view::npos) {
      // xmlns:p="u" is stored as a declaration named p with the value u. The bare prefix is what
      // lookupNamespaceURI is asked for, and write puts the "xmlns:" back.
      attr->setNodeName(name.substr(kNamespaceDeclaration.size()));
      element.getNamespaceDeclarations()->setNamedItem(std::move(attr));
    } else {
      attr->setNodeName(name);
      element.getAttributes()->setNamedItem(std::move(attr));
    }
  }
}

void XmlElementHandler::write(const DOMNodeVirtual& node, WideOutputStream& out, int32_t depth, bool pretty,
                              const XmlDomParser& parser) const {
  if (pretty) xml_layout::writeIndent(out, depth);
  out.write(kStartTagOpen);
  writeQualifiedName(out, node);
  out.write(kSpace);

  // Both maps are used without a null check, so the node must be one that has them; the parser
  // sends only elements here.
  const DOMNamedNodeMap* declarations = node.getNamespaceDeclarations();
  for (uint32_t i = 0; i < declarations->getLength(); ++i) {
    const DOMNodeVirtual& declaration = *declarations->item(i);
    if (inheritsDeclaration(node, declaration)) continue;
    writeAttribute(out, declaration, kNamespaceDeclaration);
    out.write(kSpace);
  }
  const DOMNamedNodeMap* attributes = node.getAttributes();
  for (uint32_t i = 0; i < attributes->getLength(); ++i) {
    if (i > 0) out.write(kSpace);
    writeAttribute(out, *attributes->item(i), {});
  }

  // This space is written in every case: an element a with one attribute x gives <a x="1" />, and
  // one with no attributes gives two spaces before the "/>".
  out.write(kSpace);
  if (node.hasChildNodes()) {
    // An element's own text value is not written once it has children.
    out.write(kTagClose);
    if (pretty) xml_layout::endLine(out);
    for (const DOMNodeVirtual* child = node.getFirstChild(); child; child = child->getNextSibling()) {
      parser.write(out, depth + 1, pretty, *child);
    }
    if (pretty) xml_layout::writeIndent(out, depth);
    writeEndTag(out, node);
  } else if (!node.getNodeValue().empty()) {
    out.write(kTagClose);
    // No line end or indentation surrounds the value, even in pretty output, because white space
    // before the end tag would be read back as part of the text.
    out.write(node.getNodeValue());
    writeEndTag(out, node);
  } else {
    out.write(kEmptyTagClose);
  }
  if (pretty) xml_layout::endLine(out);
}

void XmlElementHandler::writeAttribute(WideOutputStream& out, const DOMNodeVirtual& attr,
                                       std::u16string_view namePrefix) {
  out.write(namePrefix);
  out.write(attr.getNodeName());
  out.write(kEquals);
  out.write(kQuote);
  const std::u16string& value = attr.getNodeValue();
  // Characters from plainFrom up to i need no escaping and have not been written yet. For a&b the
  // match at i = 1 writes "a" and then "&amp;", and plainFrom becomes 2; the write after the loop
  // adds "b". A value without special characters goes out whole in that last write.
  size_t plainFrom = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    std::u16string_view reference;
    for (const Entity& entity : kEntities) {
      if (entity.character == value[i]) reference = entity.reference;
    }
    if (reference.empty()) continue;
    out.write(std::u16string_view(value).substr(plainFrom, i - plainFrom));
    out.write(reference);
    plainFrom = i + 1;
  }
  out.write(std::u16string_view(value).substr(plainFrom));
  out.write(kQuote);
}
