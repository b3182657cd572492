/*
 * Turns text into a document tree and picks the handler that writes each node. Reading is
 * recursive: parseNodes looks at the next token and calls a handler, and the element handler calls
 * parseNodes again for the element's content, until the end tag returns control to the loop above.
 * One tokenizer serves all these loops, so whatever reads a token must commit it before the
 * following one can be read. The token views point into the tokenizer's text, which therefore
 * stays loaded until the outermost loop has ended.
 */
#include "support/xml/xml_dom_parser.h"

#include <stdexcept>
#include <string_view>

#include "support/text_convert.h"
#include "support/utf8.h"
#include "support/wide_stream.h"
#include "support/xml/dom_exception.h"
#include "support/xml/qualified_name.h"
#include "support/xml/xml_markup.h"

namespace {

using namespace xml_markup;

[[noreturn]] void throwSyntax(std::u16string message) {
  throw DOMException(DOMException::INVALID_CHARACTER_ERR, std::move(message));
}

// Counts one running node loop for as long as it runs, however it ends.
class NestingLevel {
 public:
  explicit NestingLevel(uint32_t& depth) : depth_(depth) { ++depth; }
  ~NestingLevel() { --depth_; }
  // A copy would lower the counter once more without having raised it.
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  uint32_t& depth_;
};

}  // namespace

std::unique_ptr<DOMDocument> XmlDomParser::parse(const uint8_t* bytes, size_t length) {
  std::optional<std::u16string> text =
      decodeUtf8String(std::string_view(reinterpret_cast<const char*>(bytes), bytes ? length : 0));
  if (!text) throw std::runtime_error("XML text is not valid UTF-8");
  return parseText(std::move(*text));
}

std::unique_ptr<DOMDocument> XmlDomParser::parseText(std::u16string text) {
  auto document = std::make_unique<DOMDocument>();
  tokenizer_.load(std::move(text));
  nestingDepth_ = 0;
  try {
    parseNodes(*document, tokenizer_);
  } catch (...) {
    // A failed parse drops the text too; the partly built document is freed as the exception
    // leaves.
    tokenizer_.load({});
    throw;
  }
  // The parser may live on; it need not keep the text.
  tokenizer_.load({});
  return document;
}

void XmlDomParser::parseNodes(DOMNodeVirtual& parent, XmlTokenizer& tokens) {
  const NestingLevel level(nestingDepth_);
  for (;;) {
    const std::u16string_view token = tokens.nextToken();
    if (token == kStartTagOpen) {
      tokens.commit();
      const std::u16string_view tag = tokens.nextToken();
      tokens.commit();
      if (tag == kXmlDeclarationTag) {
        // Everything up to the declaration's ">" is passed over; it leaves no node.
        for (std::u16string_view part = tokens.nextToken();; part = tokens.nextToken()) {
          tokens.commit();
          if (part == kTagClose || part.empty()) break;
        }
      } else if (tag.size() == kDoctypeTag.size() && toLowerWString(tag) == kDoctypeTag) {
        throwSyntax(u"Found <" + std::u16string(tag) + u" This is an HTML File");
      } else {
        // The document's own loop counts as one, so the root element arrives here with 1 and an
        // element at level 1000 with 1000, which still passes. The next level arrives with 1001
        // and is refused, even when it is an empty tag.
        if (nestingDepth_ > kMaxNestingDepth) {
          throwSyntax(u"Nesting deeper than " + intToWString(kMaxNestingDepth) + u" levels at: " + std::u16string(tag));
        }
        elementHandler_.parse(parent, tag, tokens, *this);
      }
    } else if (token == kEndTagOpen) {
      tokens.commit();
      parseEndTag(parent, tokens);
      return;
    } else if (token == kCommentOpen) {
      tokens.commit();
      commentHandler_.parse(parent, {}, tokens, *this);
    } else if (token == kCDataOpen) {
      tokens.commit();
      cdataHandler_.parse(parent, {}, tokens, *this);
    } else if (token.empty()) {
      // The end of the text. It ends a document, but an element still open there means the text was cut short.
      tokens.commit();
      if (parent.getNodeType() == DOMNodeVirtual::ELEMENT_NODE) {
        throwSyntax(u"Missing end tag for: " + parent.getNodeName());
      }
      return;
    } else {
      // Text: each run replaces the element's value, so the last one stays.
      parent.setNodeValue(tokens.readTextRun());
      // The token above was only looked at, not committed, so the run was read from the same
      // position and also holds any "=" or ">" in the text.
      tokens.commit();
    }
  }
}

void XmlDomParser::parseEndTag(const DOMNodeVirtual& parent, XmlTokenizer& tokens) const {
  const std::u16string_view endName = tokens.nextToken();
  std::u16string_view local = endName;
  const std::u16string& parentPrefix = parent.getPrefix();
  // An element with a prefix must be closed with the same prefix. For <a:b>, the end tag </a:b>
  // leaves "b" to compare, </c:b> fails at once, and </b> leaves an empty name that fails the
  // comparison below. An element without a prefix is compared with the whole end name, so </a:b>
  // does not close <b>.
  if (!parentPrefix.empty()) {
    const dom_detail::QualifiedName name = dom_detail::splitQualifiedName(endName);
    if (name.hasPrefix() && name.prefix != parentPrefix) {
      throwSyntax(u"</" + std::u16string(endName) + u"> does not match: <" + parentPrefix + u": " +
                  parent.getNodeName() + u">");
    }
    local = name.hasPrefix() ? name.local : std::u16string_view();
  }
  if (local != parent.getNodeName()) {
    throwSyntax(u"</" + std::u16string(local) + u"> does not match: <" + parent.getNodeName() + u">");
  }
  tokens.commit();
  // White space before the ">" is accepted, since nextToken passes over it; anything else there is
  // an error.
  const std::u16string_view close = tokens.nextToken();
  tokens.commit();
  if (close != kTagClose) {
    throwSyntax(u"After: </" + std::u16string(endName) + u" expected >, found: " + std::u16string(close));
  }
}

void XmlDomParser::write(WideOutputStream& out, int32_t depth, bool pretty, const DOMNodeVirtual& node) const {
  switch (node.getNodeType()) {
    case DOMNodeVirtual::ELEMENT_NODE:
      elementHandler_.write(node, out, depth, pretty, *this);
      break;
    case DOMNodeVirtual::CDATA_SECTION_NODE:
      cdataHandler_.write(node, out, depth, pretty, *this);
      break;
    case DOMNodeVirtual::COMMENT_NODE:
      commentHandler_.write(node, out, depth, pretty, *this);
      break;
    case DOMNodeVirtual::DOCUMENT_NODE:
      documentHandler_.write(node, out, depth, pretty, *this);
      break;
    default:
      break;  // attributes, plain text and document types are not written
  }
}
