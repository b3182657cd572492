#pragma once
// Writes a tree of menu, media and metadata nodes as project XML text.
//
// The writer first builds a document element tree that mirrors the node tree, one element per node, appended to
// its parent before its attributes are set, and one attribute per written field, set in the element's writing
// order and only under the field's condition (always, not negative, not empty). Only when the whole element tree
// stands is it turned into text, so a failure leaves the output stream untouched. Numbers are written in the "C"
// forms: integers as signed decimals, doubles with six decimals.
//
// A node of a type that its parent's element does not hold throws PemuException, naming the writing operation.

#include <initializer_list>
#include <string_view>

class DOMDocument;
class DOMElement;
class MenuNode;
class WideOutputStream;

class MenuXmlWriter {
 public:
  // Writes the tree under `root` (whose type name names the root element) into `out`: indented with one TAB per
  // level, no XML declaration, no document type.
  void writePemuMediaManager(WideOutputStream& out, const MenuNode& root) const;

  // The element writers: each makes the element(s) of its node under `parent` in `document`.
  void writeLanguageMenu(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writePemuMediaMenu(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeMedia(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeMenuTracks(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeMediaSource(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeMediaTrack(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeTitle(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeChapter(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeTranslationTable(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeTranslationLookup(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeTranslation(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  // Makes the MetaData element under `parent` and one element per metadata child.
  void writeMetaDataChildren(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;

  // The children of an element that was already made for its node.
  void writePemuMediaMenuChildren(DOMDocument& document, DOMElement& menuElement, const MenuNode& node) const;
  void writeButtonMenuChildren(DOMDocument& document, DOMElement& buttonElement, const MenuNode& node) const;
  void writeActionChildren(DOMDocument& document, DOMElement& actionElement, const MenuNode& node) const;

 private:
  // One child type name an element holds and what writes it.
  struct ChildWriter {
    std::u16string_view typeName;
    void (MenuXmlWriter::*write)(DOMDocument&, DOMElement&, const MenuNode&) const;
  };

  // Writes the node's children in child order, each by the first writer of its exact type name; any other type
  // throws `unhandledMessage`, the type name, " in " and `operation`.
  void writeChildren(DOMDocument& document, DOMElement& element, const MenuNode& node,
                     std::initializer_list<ChildWriter> accepted, std::string_view unhandledMessage,
                     std::string_view operation) const;

  void writeRootChildren(DOMDocument& document, DOMElement& rootElement, const MenuNode& root) const;
  void writeButtonMenu(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeMenuRectangle(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writePlayAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeMenuTransitionAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeButtonTransitionAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeTrackSelectAction(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
  void writeMetadataElement(DOMDocument& document, DOMElement& parent, const MenuNode& node) const;
};
