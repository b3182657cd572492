#pragma once
// The document node, the document type and the factory that makes both. The root element of a parsed document
// is the document's first element child; there is no document-element operation.

#include <memory>
#include <string>
#include <string_view>

#include "support/xml/dom_character_data.h"
#include "support/xml/dom_element.h"
#include "support/xml/dom_node.h"

class DOMImplementation;

class DOMDocumentType : public DOMNodeVirtual {
 public:
  // Its name is the node name.
  DOMDocumentType() : DOMNodeVirtual(DOCUMENT_TYPE_NODE) {}

  const std::u16string& getPublicId() const { return publicId_; }
  const std::u16string& getSystemId() const { return systemId_; }
  void setPublicId(std::u16string_view id) { publicId_ = id; }
  void setSystemId(std::u16string_view id) { systemId_ = id; }

 private:
  std::u16string systemId_;
  std::u16string publicId_;
};

class DOMDocument : public DOMNodeVirtual {
 public:
  DOMDocument() : DOMNodeVirtual(DOCUMENT_NODE) {}

  // Nodes made here belong to the caller until appended somewhere.
  std::unique_ptr<DOMElement> createElement(std::u16string_view tagName) const;
  [[noreturn]] void createDocumentFragment() const;
  [[noreturn]] void createTextNode() const;
  std::unique_ptr<DOMComment> createComment(std::u16string_view data) const;
  std::unique_ptr<DOMCDATASection> createCDATASection(std::u16string_view data) const;
  [[noreturn]] void createProcessingInstruction() const;
  std::unique_ptr<DOMAttr> createAttribute(std::u16string_view name) const;
  [[noreturn]] void createEntityReference() const;
  // Neither is owned by the document.
  DOMDocumentType* getDoctype() const { return doctype_; }
  DOMImplementation* getImplementation() const { return implementation_; }
  [[noreturn]] void getElementsByTagName() const;
  [[noreturn]] void importNode() const;
  // An element named by the part of `qualifiedName` after its first colon, prefixed by the part before it;
  // NAMESPACE_ERR when the name has no colon.
  std::unique_ptr<DOMElement> createElementNS(std::u16string_view namespaceURI,
                                              std::u16string_view qualifiedName) const;
  [[noreturn]] void createAttributeNS() const;
  [[noreturn]] void getElementsByTagNameNS() const;
  [[noreturn]] void getElementById() const;

  void setDoctype(DOMDocumentType* type) { doctype_ = type; }
  void setImplementation(DOMImplementation* maker) { implementation_ = maker; }

 private:
  DOMDocumentType* doctype_ = nullptr;
  DOMImplementation* implementation_ = nullptr;
};

// Makes documents and document types. It keeps nothing, so it may live anywhere, the caller's stack included; a
// document it made refers back to it and must not outlive it when that reference is used.
class DOMImplementation {
 public:
  DOMImplementation() = default;
  virtual ~DOMImplementation() = default;

  // No feature is claimed.
  bool hasFeature(std::u16string_view feature, std::u16string_view version) const;
  std::unique_ptr<DOMDocumentType> createDocumentType(std::u16string_view qualifiedName, std::u16string_view publicId,
                                                      std::u16string_view systemId) const;
  // An empty document (no element is made) named by the local part of `qualifiedName`: the text after its first
  // colon when the colon is not the first character, else the whole name. `doctype` is not taken over.
  std::unique_ptr<DOMDocument> createDocument(std::u16string_view namespaceURI, std::u16string_view qualifiedName,
                                              DOMDocumentType* doctype);
};
