#pragma once
// One handler per node kind reads that kind from the tokenizer and writes it back as text. The handlers keep no
// data; the parser holds one of each and dispatches to them.

#include <cstdint>
#include <memory>
#include <string_view>

#include "support/xml/dom_character_data.h"
#include "support/xml/dom_node.h"

class WideOutputStream;
class XmlDomParser;
class XmlTokenizer;

class XmlNodeHandler {
 public:
  virtual ~XmlNodeHandler() = default;
  // Reads one node (named `name` for elements, nameless otherwise) that starts at the tokenizer's read position,
  // just after its opening markup, and appends it to `parent`.
  virtual void parse(DOMNodeVirtual& parent, std::u16string_view name, XmlTokenizer& tokenizer,
                     XmlDomParser& parser) const = 0;
  // Writes `node` and its subtree at `depth` (one TAB per level when `pretty`).
  virtual void write(const DOMNodeVirtual& node, WideOutputStream& out, int32_t depth, bool pretty,
                     const XmlDomParser& parser) const = 0;
};

class XmlElementHandler final : public XmlNodeHandler {
 public:
  void parse(DOMNodeVirtual& parent, std::u16string_view name, XmlTokenizer& tokenizer,
             XmlDomParser& parser) const override;
  void write(const DOMNodeVirtual& node, WideOutputStream& out, int32_t depth, bool pretty,
             const XmlDomParser& parser) const override;
  // name="value": the name behind `namePrefix`, the value with &, ", ', > and < written as entity references.
  static void writeAttribute(WideOutputStream& out, const DOMNodeVirtual& attr, std::u16string_view namePrefix);

 private:
  static void parseAttributes(DOMNodeVirtual& element, XmlTokenizer& tokenizer);
};

// Writes a document's children one after another at the document's own depth; reading a document is the
// parser's node loop, so its parse does nothing.
class XmlDocumentHandler final : public XmlNodeHandler {
 public:
  void parse(DOMNodeVirtual& parent, std::u16string_view name, XmlTokenizer& tokenizer,
             XmlDomParser& parser) const override;
  void write(const DOMNodeVirtual& node, WideOutputStream& out, int32_t depth, bool pretty,
             const XmlDomParser& parser) const override;
};

// Comments and CDATA sections: data between an opening and a closing markup token, kept as it stands except for
// the white space right after the opening token.
class XmlCharacterDataHandler : public XmlNodeHandler {
 public:
  void parse(DOMNodeVirtual& parent, std::u16string_view name, XmlTokenizer& tokenizer,
             XmlDomParser& parser) const override;
  void write(const DOMNodeVirtual& node, WideOutputStream& out, int32_t depth, bool pretty,
             const XmlDomParser& parser) const override;

 protected:
  XmlCharacterDataHandler(std::u16string_view open, std::u16string_view close, bool alwaysEndLine)
      : open_(open), close_(close), alwaysEndLine_(alwaysEndLine) {}
  virtual std::unique_ptr<DOMCharacterData> makeNode() const = 0;

 private:
  std::u16string_view open_;
  std::u16string_view close_;
  // Comments end their line even when the output is not pretty.
  bool alwaysEndLine_;
};

class XmlCommentHandler final : public XmlCharacterDataHandler {
 public:
  XmlCommentHandler();

 private:
  std::unique_ptr<DOMCharacterData> makeNode() const override;
};

class XmlCDataHandler final : public XmlCharacterDataHandler {
 public:
  XmlCDataHandler();

 private:
  std::unique_ptr<DOMCharacterData> makeNode() const override;
};
