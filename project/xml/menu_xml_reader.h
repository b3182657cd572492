#pragma once
// Reads a parsed project document into a tree of menu, media and metadata nodes.
//
// Every node is made through the registered factories (asked in registration order, the first node wins) and
// hung under its parent before anything of its element is read, so children stand in document order. Attributes
// are read with the three getters below; a missing integer attribute is stored as -1 and a missing text as the
// empty text, overwriting the value the node was made with, unless an element says otherwise. Values are never
// checked here: that is the tree validator's work.
//
// Titles nest as deep as the XML parser reads (XmlDomParser::kMaxNestingDepth levels); a document built in
// memory that nests deeper fails.
//
// Failures throw PemuException. A failed readDocument deletes every node it made, so the caller either gets a
// whole tree or nothing.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DOMDocument;
class DOMElement;
class DOMNodeVirtual;
class MenuFactoryInterface;
class MenuNode;

class MenuXmlReader {
 public:
  // The reader does not own the factories: they must outlive every read.
  void registerFactory(MenuFactoryInterface* factory);

  // A new node for `tag`, hung under `parent` when one is given, its type name set to `tag` whatever its class
  // calls itself. Throws when no factory makes a node for the name.
  MenuNode* createNodeForTag(std::u16string tag, MenuNode* parent);

  // A missing attribute gives -1, the empty text or -1.0; a present one is converted by the "C" rules of the
  // text conversions (leading number, 0 when there is none, saturated, never "nan" or "inf"). Names are compared
  // exactly.
  int32_t getIntAttribute(const DOMElement& element, std::u16string_view name) const;
  std::u16string getStringAttribute(const DOMElement& element, std::u16string_view name) const;
  double getDoubleAttribute(const DOMElement& element, std::u16string_view name) const;

  // Reads the project's root element, which must be named PemuMediaManager, into a new tree hung under `parent`
  // (or owned by the caller when `parent` is null) and returns its root.
  MenuNode* readDocument(const DOMNodeVirtual& element, MenuNode* parent);

  // The element readers: each fills the node that was already made for its element and reads the children.
  void readLanguageMenus(const DOMElement& element, MenuNode& node);
  void readPemuMediaMenu(const DOMElement& element, MenuNode& node);
  void readActions(const DOMElement& element, MenuNode& node);
  void readMedia(const DOMElement& element, MenuNode& node);
  void readMenuTracks(const DOMElement& element, MenuNode& node);
  void readMediaSource(const DOMElement& element, MenuNode& node);
  void readMediaTrack(const DOMElement& element, MenuNode& node);
  void readTitle(const DOMElement& element, MenuNode& node);
  void readChapter(const DOMElement& element, MenuNode& node);
  void readTranslationTable(const DOMElement& element, MenuNode& node);
  void readTranslationLookup(const DOMElement& element, MenuNode& node);
  void readTranslation(const DOMElement& element, MenuNode& node);
  void readMetaData(const DOMElement& element, MenuNode& node);

 private:
  // One child element name an element accepts and what reads it.
  struct ChildReader {
    std::u16string_view name;
    void (MenuXmlReader::*read)(const DOMElement&, MenuNode&);
  };

  // The walk every element with children uses: comments are skipped, each other child must be an element of one
  // of the accepted names (compared in the given order) and is made and read; anything else throws
  // `unhandledMessage` followed by the child's name.
  void readChildren(const DOMElement& element, MenuNode& node, std::initializer_list<ChildReader> accepted,
                    std::string_view unhandledMessage);
  // For elements that allow no child node at all, comments included.
  static void refuseChildNodes(const DOMElement& element, std::string_view message);

  void readRoot(const DOMElement& element, MenuNode& node);
  void readLanguageMenusElement(const DOMElement& element, MenuNode& node);
  void readButtonMenu(const DOMElement& element, MenuNode& node);
  void readMenuRectangle(const DOMElement& element, MenuNode& node);
  void readPlayAction(const DOMElement& element, MenuNode& node);
  void readPlayFromCurrentOffsetAction(const DOMElement& element, MenuNode& node);
  void readMenuTransitionAction(const DOMElement& element, MenuNode& node);
  void readButtonTransitionAction(const DOMElement& element, MenuNode& node);
  void readTrackSelectAction(const DOMElement& element, MenuNode& node);
  void readMetadataElement(const DOMElement& element, MenuNode& node);

  std::vector<MenuFactoryInterface*> factories_;
};

// How a project file becomes a tree, for the muxer and the development tools alike: the first top-level element
// named PemuMediaManager is read with the standard factory into a tree that the caller owns. Null when the document
// has no such element; a failed read throws as readDocument does.
std::unique_ptr<MenuNode> readProjectTree(const DOMDocument& document);
