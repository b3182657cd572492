/*
 * Fixes the behaviour of the DOM classes: building and changing trees, attributes and namespace
 * declarations, cloning, lookup, and the codes and texts of their exceptions. A parent owns its
 * children: appendChild takes a unique_ptr and returns the plain pointer the tests go on using,
 * and removeChild hands the ownership back. element() makes nodes without a document, caught()
 * turns an expected throw into a value, and dumpTree gives a whole subtree as text to compare.
 * Operations that are not supported throw with code 9.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/xml/dom.h"
#include "xml_dump.h"

namespace {

// The name set here also serves as tag name and local name, and the node has no parent or
// namespace yet.
std::unique_ptr<DOMElement> element(std::u16string_view name) {
  auto e = std::make_unique<DOMElement>();
  e->setNodeName(name);
  return e;
}

// Runs `action` and returns the DOMException it throws; fails the test when it throws none.
DOMException caught(const std::function<void()>& action) {
  try {
    action();
  } catch (const DOMException& e) {
    return e;
  }
  // The failure is recorded but does not stop the test. The exception returned below has code 0,
  // which none of the callers expect, so their own checks fail too.
  ADD_FAILURE() << "no DOMException";
  return DOMException(0, u"");
}

TEST(Dom, NodeTypesFollowTheW3CNumbering) {
  // The vector is filled in a lambda because an initializer list would have to copy its
  // unique_ptrs, which cannot be copied.
  const std::vector<std::pair<std::unique_ptr<DOMNodeVirtual>, uint16_t>> cases = [] {
    std::vector<std::pair<std::unique_ptr<DOMNodeVirtual>, uint16_t>> v;
    v.emplace_back(std::make_unique<DOMElement>(), 1);
    v.emplace_back(std::make_unique<DOMAttr>(), 2);
    v.emplace_back(std::make_unique<DOMCharacterData>(), 3);
    v.emplace_back(std::make_unique<DOMText>(), 3);
    v.emplace_back(std::make_unique<DOMCDATASection>(), 4);
    v.emplace_back(std::make_unique<DOMComment>(), 8);
    v.emplace_back(std::make_unique<DOMDocument>(), 9);
    v.emplace_back(std::make_unique<DOMDocumentType>(), 10);
    return v;
  }();
  for (const auto& [node, type] : cases) EXPECT_EQ(node->getNodeType(), type);
}

TEST(Dom, FreshNodeHasNoChildrenAndEmptyTexts) {
  const auto e = element(u"a");
  EXPECT_EQ(e->getFirstChild(), nullptr);
  EXPECT_EQ(e->getLastChild(), nullptr);
  EXPECT_FALSE(e->hasChildNodes());
  EXPECT_FALSE(e->hasAttributes());
  EXPECT_EQ(e->getParentNode(), nullptr);
  // Unset texts are empty strings and the child list exists with length 0, whereas absent nodes
  // are null.
  EXPECT_EQ(e->getNodeValue(), u"");
  EXPECT_EQ(e->getNamespaceURI(), u"");
  EXPECT_EQ(e->getPrefix(), u"");
  EXPECT_EQ(e->getTagName(), u"a");
  EXPECT_EQ(e->getLocalName(), u"a");
  EXPECT_EQ(e->getChildNodes()->getLength(), 0u);
}

TEST(Dom, SiblingsFollowChildOrderAndSurviveRemoval) {
  auto parent = element(u"p");
  DOMElement* a = parent->appendChild(element(u"a"));
  DOMElement* b = parent->appendChild(element(u"b"));
  DOMElement* c = parent->appendChild(element(u"c"));
  EXPECT_EQ(parent->getFirstChild(), a);
  EXPECT_EQ(parent->getLastChild(), c);
  EXPECT_EQ(a->getParentNode(), parent.get());
  EXPECT_EQ(a->getPreviousSibling(), nullptr);
  EXPECT_EQ(a->getNextSibling(), b);
  EXPECT_EQ(b->getPreviousSibling(), a);
  EXPECT_EQ(b->getNextSibling(), c);
  EXPECT_EQ(c->getNextSibling(), nullptr);
  EXPECT_EQ(parent->getPreviousSibling(), nullptr);
  EXPECT_EQ(parent->getNextSibling(), nullptr);

  // b stays valid only because removed now owns it; if the result were dropped, the node would be
  // freed and the checks below would read freed memory.
  std::unique_ptr<DOMNodeVirtual> removed = parent->removeChild(b);
  EXPECT_EQ(removed.get(), b);
  EXPECT_EQ(b->getParentNode(), nullptr);
  EXPECT_EQ(b->getNextSibling(), nullptr);
  EXPECT_EQ(a->getNextSibling(), c);
  EXPECT_EQ(c->getPreviousSibling(), a);
  // The list closes up after a removal: c moves from index 2 to 1, so a loop that removes by index
  // must allow for that.
  EXPECT_EQ(parent->getChildNodes()->item(1), c);

  // A removed node can join another tree; the only child there has no siblings.
  auto other = element(u"o");
  // Ownership moves to the new parent without a new node being made, so b still points to the same
  // element.
  other->appendChild(std::move(removed));
  EXPECT_EQ(b->getParentNode(), other.get());
  EXPECT_EQ(b->getPreviousSibling(), nullptr);
  EXPECT_EQ(b->getNextSibling(), nullptr);
}

TEST(Dom, RemoveChildOfANodeThatIsNotAChildThrows) {
  auto parent = element(u"p");
  auto stranger = element(u"x");
  auto grandchild = element(u"g");
  DOMElement* child = parent->appendChild(element(u"c"));
  DOMElement* g = child->appendChild(std::move(grandchild));
  // Three ways of not being a child: a node outside the tree, one a level too deep, and the parent
  // itself. Only direct children can be removed.
  for (DOMNodeVirtual* notAChild : {static_cast<DOMNodeVirtual*>(stranger.get()), static_cast<DOMNodeVirtual*>(g),
                                    static_cast<DOMNodeVirtual*>(parent.get())}) {
    const DOMException e = caught([&] { parent->removeChild(notAChild); });
    EXPECT_EQ(e.code, 1u);
    EXPECT_EQ(e.message, u"Failed to remove node: " + notAChild->getNodeName());
  }
  // A refused removal leaves the tree as it was.
  EXPECT_EQ(parent->getChildNodes()->getLength(), 1u);
  EXPECT_EQ(child->getFirstChild(), g);
}

TEST(Dom, ItemOutOfRangeNamesTheIndexAndTheCount) {
  struct Case {
    uint32_t entries;
    uint32_t index;
    std::u16string tail;
  };
  // The upper number in the text is the count and not the last valid index, so index 3 of 3
  // entries is reported as out of "0 to 3". The index is printed as a signed number, which turns
  // 0xFFFFFFFF into -1.
  for (const Case& c : {Case{0, 0, u"(0) out of range: 0 to 0"}, Case{3, 5, u"(5) out of range: 0 to 3"},
                        Case{3, 3, u"(3) out of range: 0 to 3"}, Case{1, 0xFFFFFFFFu, u"(-1) out of range: 0 to 1"}}) {
    auto list = element(u"l");
    auto map = element(u"m");
    for (uint32_t i = 0; i < c.entries; ++i) {
      list->appendChild(element(u"c"));
      // Setting the same name again adds another entry, so the map has as many entries as the
      // list.
      map->setAttribute(u"x", u"1");
    }
    const DOMException fromList = caught([&] { list->getChildNodes()->item(c.index); });
    EXPECT_EQ(fromList.code, 1u);
    EXPECT_EQ(fromList.message, u"DOMNodeList::item" + c.tail);
    const DOMException fromMap = caught([&] { map->getAttributes()->item(c.index); });
    EXPECT_EQ(fromMap.code, 1u);
    EXPECT_EQ(fromMap.message, u"DOMNamedNodeMap::item" + c.tail);
  }
}

TEST(Dom, AttributeMapKeepsDuplicatesInOrderAndFindsTheFirst) {
  DOMDocument document;
  auto e = document.createElement(u"a");
  e->setAttribute(u"x", u"1");
  e->setAttribute(u"y", u"2");
  // The second x is added behind y and does not replace the first, so a lookup by name still gives
  // "1" and the new value is reached only by its index.
  e->setAttribute(u"x", u"3");
  auto attr = document.createAttribute(u"z");
  attr->setValue(u"4");
  // The element takes over the attribute and returns a plain pointer to it; attr is empty from
  // here on.
  DOMAttr* z = e->setAttributeNode(std::move(attr));
  const DOMNamedNodeMap* map = e->getAttributes();
  ASSERT_EQ(map->getLength(), 4u);
  EXPECT_EQ(map->getNamedItem(u"x")->getNodeValue(), u"1");
  EXPECT_EQ(map->item(2)->getNodeValue(), u"3");
  EXPECT_EQ(map->getNamedItem(u"z"), z);
  // Giving a value does not mark the attribute as specified; that flag is set separately.
  EXPECT_FALSE(z->getSpecified());
  EXPECT_EQ(z->getName(), u"z");
  EXPECT_EQ(z->getValue(), u"4");
  EXPECT_EQ(map->getNamedItem(u"X"), nullptr);  // names compare exactly
  EXPECT_EQ(map->getNamedItem(u"w"), nullptr);
  EXPECT_TRUE(e->hasAttributes());

  // A namespaced item is not kept and stays the caller's.
  DOMAttr loose;
  EXPECT_EQ(e->getAttributes()->setNamedItemNS(&loose), nullptr);
  EXPECT_EQ(map->getLength(), 4u);
}

TEST(Dom, NamespaceDeclarationsAreNotAttributes) {
  auto e = element(u"a");
  // Only the prefix before the colon and the URI are kept, as a declaration in a map of its own.
  // The part after the colon and the value are dropped.
  e->setAttributeNS(u"urn:u", u"p:anything", u"ignored");
  EXPECT_FALSE(e->hasAttributes());
  ASSERT_EQ(e->getNamespaceDeclarations()->getLength(), 1u);
  EXPECT_EQ(e->getNamespaceDeclarations()->item(0)->getNodeName(), u"p");
  EXPECT_EQ(e->getNamespaceDeclarations()->item(0)->getNodeValue(), u"urn:u");
}

TEST(Dom, SetAttributeNSNeedsAColonAfterTheFirstCharacter) {
  // No colon, a colon in first place and an empty name are all refused, and nothing is stored.
  // createElementNS differs here: it takes ":a".
  for (const std::u16string name : {u"a", u":a", u""}) {
    auto e = element(u"e");
    const DOMException ex = caught([&] { e->setAttributeNS(u"u", name, u"v"); });
    EXPECT_EQ(ex.code, 5u);
    EXPECT_EQ(ex.message, u"DOMElement::setAttributeNS ':' not found in qualified name: " + name);
    EXPECT_EQ(e->getNamespaceDeclarations()->getLength(), 0u);
  }
}

TEST(Dom, CreateElementNSSplitsTheQualifiedName) {
  DOMDocument document;
  struct Case {
    std::u16string qualified, prefix, local;
  };
  // The name is split at its first colon, so "p:q:a" gives prefix p and local name q:a. A leading
  // colon gives an empty prefix; a name without a colon throws code 14.
  for (const Case& c : {Case{u"p:a", u"p", u"a"}, Case{u":a", u"", u"a"}, Case{u"p:q:a", u"p", u"q:a"}}) {
    const auto e = document.createElementNS(u"urn:x", c.qualified);
    EXPECT_EQ(e->getPrefix(), c.prefix);
    EXPECT_EQ(e->getNodeName(), c.local);
    EXPECT_EQ(e->getNamespaceURI(), u"urn:x");
  }
  const DOMException e = caught([&] { document.createElementNS(u"urn:x", u"a"); });
  EXPECT_EQ(e.code, 14u);
  EXPECT_EQ(e.message, u"Improper qualifiedName: a");
}

TEST(Dom, CreateDocumentNamesItByTheLocalPart) {
  DOMImplementation implementation;
  EXPECT_FALSE(implementation.hasFeature(u"Core", u"2.0"));
  const auto type = implementation.createDocumentType(u"doc", u"12345", u"6789");
  EXPECT_EQ(type->getNodeName(), u"doc");
  EXPECT_EQ(type->getPublicId(), u"12345");
  EXPECT_EQ(type->getSystemId(), u"6789");
  struct Case {
    std::u16string qualified, name, prefix;
  };
  // A document's name is split only at a colon after the first character. "a" and ":a" are both
  // kept whole with an empty prefix, where createElementNS would throw for the first and split the
  // second.
  for (const Case& c : {Case{u"a", u"a", u""}, Case{u"p:a", u"a", u"p"}, Case{u":a", u":a", u""}}) {
    // Three documents in turn use the same type and are destroyed at the end of their round, so a
    // document points to its doctype without owning it.
    const auto document = implementation.createDocument(u"urn:d", c.qualified, type.get());
    EXPECT_EQ(document->getNodeName(), c.name);
    EXPECT_EQ(document->getPrefix(), c.prefix);
    EXPECT_EQ(document->getNamespaceURI(), u"urn:d");
    EXPECT_EQ(document->getDoctype(), type.get());
    EXPECT_EQ(document->getImplementation(), &implementation);
    EXPECT_FALSE(document->hasChildNodes());
  }
}

TEST(Dom, LookupNamespaceURIClimbsThroughElementsOnly) {
  DOMDocument document;
  // The declaration goes straight into the document's map, so that the checks can tell whether a
  // lookup from an element gets this far up.
  document.getNamespaceDeclarations()->setNamedItem([] {
    auto d = std::make_unique<DOMAttr>();
    d->setNodeName(u"d");
    d->setNodeValue(u"urn:doc");
    return d;
  }());
  DOMElement* top = document.appendChild(element(u"top"));
  // The URI comes first and the prefix is taken from the qualified name: top declares p and e,
  // middle declares q, and leaf declares nothing.
  top->setAttributeNS(u"urn:p", u"p:x", u"");
  top->setAttributeNS(u"", u"e:x", u"");
  DOMElement* middle = top->appendChild(element(u"middle"));
  middle->setAttributeNS(u"urn:q", u"q:x", u"");
  DOMElement* leaf = middle->appendChild(element(u"leaf"));

  // The result is a pointer so that null can mean "not declared" while an empty URI is still a
  // result. From leaf, q is found one level up and p two levels up.
  ASSERT_NE(leaf->lookupNamespaceURI(u"p"), nullptr);
  EXPECT_EQ(*leaf->lookupNamespaceURI(u"p"), u"urn:p");
  EXPECT_EQ(*leaf->lookupNamespaceURI(u"q"), u"urn:q");
  ASSERT_NE(leaf->lookupNamespaceURI(u"e"), nullptr);  // an empty URI still counts as declared
  EXPECT_EQ(*leaf->lookupNamespaceURI(u"e"), u"");
  EXPECT_EQ(leaf->lookupNamespaceURI(u"z"), nullptr);
  EXPECT_EQ(top->lookupNamespaceURI(u"q"), nullptr);   // declared below, not above
  EXPECT_EQ(leaf->lookupNamespaceURI(u"d"), nullptr);  // the walk stops below the document
  ASSERT_NE(document.lookupNamespaceURI(u"d"), nullptr);
  EXPECT_EQ(*document.lookupNamespaceURI(u"d"), u"urn:doc");
}

TEST(Dom, ShallowCloneIsANewElementWithoutChildren) {
  auto original = element(u"a");
  original->setPrefix(u"p");
  original->setNamespaceURI(u"urn:p");
  original->setNodeValue(u"text");
  original->setAttribute(u"x", u"1");
  original->setAttributeNS(u"urn:p", u"p:x", u"");
  original->appendChild(element(u"child"));

  // A shallow copy leaves out the children only; attributes, namespace declarations, prefix,
  // namespace URI and value all come along.
  const std::unique_ptr<DOMNodeVirtual> copy = original->cloneNode(false);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), original.get());
  EXPECT_FALSE(copy->hasChildNodes());
  EXPECT_EQ(copy->getParentNode(), nullptr);
  EXPECT_EQ(dumpTree(*copy), "E a p=p ns=[urn:p] [text]\n  A x=[1]\n  N p=[urn:p]\n");
}

TEST(Dom, DeepCloneIsAnIndependentCopyOfTheSubtree) {
  DOMDocument document;
  DOMElement* parent = document.appendChild(element(u"parent"));
  DOMElement* original = parent->appendChild(element(u"a"));
  original->setAttribute(u"x", u"1");
  original->setAttributeNS(u"urn:p", u"p:x", u"");
  DOMElement* b = original->appendChild(element(u"b"));
  b->setNodeValue(u"bv");
  b->appendChild(document.createComment(u"c"));
  b->appendChild(document.createCDATASection(u"d"));
  // DOMText returns null from cloneNode, as the leaf test shows, so a deep copy leaves such a
  // child out and goes on with the rest.
  b->appendChild(std::make_unique<DOMText>());  // plain text is not copied
  original->appendChild(element(u"e"))->setAttribute(u"y", u"2");
  const std::string before = dumpTree(*original);

  const std::unique_ptr<DOMNodeVirtual> copy = original->cloneNode(true);
  EXPECT_EQ(copy->getParentNode(), nullptr);
  EXPECT_EQ(dumpTree(*copy), "E a\n  A x=[1]\n  N p=[urn:p]\n  E b [bv]\n    C [c]\n    D =[d]\n  E e\n    A y=[2]\n");

  // Changing the original leaves the copy as it was, and the other way round.
  original->getAttributes()->item(0)->setNodeValue(u"changed");
  // This must come before the removal: the result of removeChild is dropped there, which frees b
  // and all below it.
  b->setNodeValue(u"changed");
  original->removeChild(b);
  // This change on the copy's side is what sets the two expected texts apart; the changes to the
  // original must not appear in the second.
  copy->getFirstChild()->setNodeName(u"renamed");
  EXPECT_EQ(dumpTree(*copy),
            "E a\n  A x=[1]\n  N p=[urn:p]\n  E renamed [bv]\n    C [c]\n    D =[d]\n  E e\n    A y=[2]\n");
  EXPECT_NE(dumpTree(*original), before);
}

TEST(Dom, CloneOfLeafNodes) {
  DOMDocument document;
  auto attr = document.createAttribute(u"x");
  attr->setValue(u"1");
  attr->setSpecified(true);
  attr->setPrefix(u"p");
  // An attribute, a comment or a CDATA section has no children to copy, so both settings of deep
  // must give the same result.
  for (const bool deep : {false, true}) {
    const auto copy = attr->cloneNode(deep);
    ASSERT_NE(copy.get(), attr.get());
    const auto& a = static_cast<const DOMAttr&>(*copy);
    EXPECT_EQ(a.getName(), u"x");
    EXPECT_EQ(a.getValue(), u"1");
    EXPECT_TRUE(a.getSpecified());
    EXPECT_EQ(a.getPrefix(), u"");  // namespace URI and prefix are not copied

    const auto comment = document.createComment(u"c")->cloneNode(deep);
    EXPECT_EQ(comment->getNodeType(), DOMNodeVirtual::COMMENT_NODE);
    EXPECT_EQ(comment->getNodeValue(), u"c");
    const auto cdata = document.createCDATASection(u"d")->cloneNode(deep);
    EXPECT_EQ(cdata->getNodeType(), DOMNodeVirtual::CDATA_SECTION_NODE);
    EXPECT_EQ(cdata->getNodeValue(), u"d");

    // Documents, plain text and document types are not cloned and give null, so code that clones a
    // node of unknown type has to check the result.
    EXPECT_EQ(document.cloneNode(deep), nullptr);
    EXPECT_EQ(DOMText().cloneNode(deep), nullptr);
    EXPECT_EQ(DOMDocumentType().cloneNode(deep), nullptr);
  }
}

TEST(Dom, CharacterData) {
  DOMDocument document;
  const auto comment = document.createComment(u"hello");
  EXPECT_EQ(comment->getNodeValue(), u"hello");
  comment->appendData(u" world");
  EXPECT_EQ(comment->getNodeValue(), u"hello world");
  struct Case {
    uint32_t offset, count;
    std::u16string expected;
  };
  // The text has 11 characters. An offset of 11 is still valid and gives an empty string, and a
  // count past the end is cut: 6 with 100 gives the last five characters.
  for (const Case& c : {Case{0, 5, u"hello"}, Case{6, 100, u"world"}, Case{11, 1, u""}, Case{3, 0, u""}}) {
    EXPECT_EQ(comment->substringData(c.offset, c.count), c.expected);
  }
  // One past the length throws std::out_of_range and not a DOMException, so a handler for DOM
  // errors alone will miss it.
  EXPECT_THROW(comment->substringData(12, 1), std::out_of_range);
  DOMText text;
  text.setNodeValue(u"abc");
  // splitText changes nothing here: it returns null and the text stays whole.
  EXPECT_EQ(text.splitText(1), nullptr);
  EXPECT_EQ(text.getNodeValue(), u"abc");
}

TEST(Dom, UnsupportedOperationsThrowTheirOwnTexts) {
  DOMDocument document;
  DOMElement e;
  DOMComment comment;
  const DOMNamedNodeMap& map = *e.getAttributes();
  // The texts are compared in full, including the "* " that begins two of them and the open
  // bracket that ends some others, so tidying a message breaks this test. The character data
  // operations are reached through a comment, the map's through an element's attributes.
  const std::vector<std::pair<std::function<void()>, std::u16string>> cases = {
      {[&] { e.insertBefore(); }, u"NOT_SUPPORTED_ERR DOMNodeVirtual::insertBefore()"},
      {[&] { e.replaceChild(); }, u"NOT_SUPPORTED_ERR DOMNodeVirtual::replaceChild()"},
      {[&] { e.normalize(); }, u"NOT_SUPPORTED_ERR DOMNodeVirtual::normalize()"},
      {[&] { e.isSupported(); }, u"NOT_SUPPORTED_ERR DOMNodeVirtual::isSupported()"},
      {[&] { e.release(); }, u"NOT_SUPPORTED_ERR DOMNodeVirtual::release()"},
      {[&] { document.createDocumentFragment(); }, u"DOMDocument::createDocumentFragment"},
      {[&] { document.createTextNode(); }, u"DOMDocument::createTextNode"},
      {[&] { document.createProcessingInstruction(); }, u"DOMDocument::createProcessingInstruction"},
      {[&] { document.createEntityReference(); }, u"DOMDocument::createEntityReference"},
      {[&] { document.getElementsByTagName(); }, u"DOMDocument::getElementsByTagName"},
      {[&] { document.importNode(); }, u"DOMDocument::importNode"},
      {[&] { document.createAttributeNS(); }, u"DOMDocument::createAttributeNS"},
      {[&] { document.getElementsByTagNameNS(); }, u"DOMDocument::getElementsByTagNameNS"},
      {[&] { document.getElementById(); }, u"DOMDocument::getElementById"},
      {[&] { e.getAttribute(); }, u"* NOT_SUPPORTED_ERR DOMElement::getAttribute"},
      {[&] { e.getAttributeNode(); }, u"NOT_SUPPORTED_ERR DOMElement::getAttributeNode"},
      {[&] { e.getElementsByTagName(); }, u"NOT_SUPPORTED_ERR DOMElement::getElementsByTagName"},
      {[&] { e.removeAttributeNode(); }, u"NOT_SUPPORTED_ERR DOMElement::removeAttributeNode"},
      {[&] { e.removeAttribute(); }, u"NOT_SUPPORTED_ERR DOMElement::removeAttribute("},
      {[&] { e.getAttributeNS(); }, u"* NOT_SUPPORTED_ERR DOMElement::getAttributeNS"},
      {[&] { e.removeAttributeNS(); }, u"NOT_SUPPORTED_ERR DOMElement::removeAttributeNS("},
      {[&] { e.getAttributeNodeNS(); }, u"NOT_SUPPORTED_ERR DOMElement::getAttributeNodeNS"},
      {[&] { e.getElementsByTagNameNS(); }, u"NOT_SUPPORTED_ERR DOMElement::getElementsByTagNameNS"},
      {[&] { e.hasAttribute(); }, u"NOT_SUPPORTED_ERR DOMElement::hasAttribute("},
      {[&] { e.hasAttributeNS(); }, u"NOT_SUPPORTED_ERR DOMElement::hasAttributeNS("},
      {[&] { comment.insertData(); }, u"NOT_SUPPORTED_ERR DOMCharacterData::insertData()"},
      {[&] { comment.deleteData(); }, u"NOT_SUPPORTED_ERR DOMCharacterData::deleteData()"},
      {[&] { comment.replaceData(); }, u"NOT_SUPPORTED_ERR DOMCharacterData::replaceData()"},
      {[&] { map.removeNamedItem(); }, u"NOT_SUPPORTED_ERR DOMNamedNodeMap::removeNamedItem()"},
      {[&] { map.getNamedItemNS(); }, u"NOT_SUPPORTED_ERR DOMNamedNodeMap::getNamedItemNS()"},
      {[&] { map.removeNamedItemNS(); }, u"NOT_SUPPORTED_ERR DOMNamedNodeMap::removeNamedItemNS()"},
  };
  for (const auto& [operation, message] : cases) {
    const DOMException ex = caught(operation);
    EXPECT_EQ(ex.code, 9u);
    EXPECT_EQ(ex.message, message);
  }
}

TEST(Dom, VeryDeepTreesCloneAndFreeWithoutRecursion) {
  // Far deeper than any stack could hold one frame per level for.
  auto root = element(u"r");
  DOMNodeVirtual* tip = root.get();
  // appendChild returns the new child, which becomes the parent of the next one, so the tree is a
  // single chain.
  for (int i = 0; i < 150000; ++i) tip = tip->appendChild(element(u"n"));
  static_cast<DOMElement*>(tip)->setAttribute(u"i", u"1");
  auto copy = root->cloneNode(true);
  int depth = 0;
  // The depth is counted in a loop, since a recursive walk here could itself run out of stack. It
  // counts steps between nodes: 150001 nodes give 150000.
  for (const DOMNodeVirtual* node = copy.get(); node->hasChildNodes(); node = node->getFirstChild()) ++depth;
  EXPECT_EQ(depth, 150000);
  // Both chains are freed inside the test, so a destructor that called itself once per level would
  // crash here.
  copy.reset();
  root.reset();
}

}  // namespace
