/*
 * Builds small DOM trees in memory, has XmlDomParser write them to a wide string, and compares
 * that text character by character or parses it again. The fixed cases pin down spacing,
 * indentation, flushes, escaping and the dropping of repeated namespace declarations, several of
 * them sharing the tree from layoutTree. The random cases generate trees from numbered seeds,
 * write and re-read each one, compare it node by node, and require a second write to repeat the
 * first. Where xmllint is installed, the written files are also handed to it as a separate judge
 * of well-formedness.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/text_convert.h"
#include "support/utf8.h"
#include "support/wide_stream.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"
#include "tests/platform/test_folder.h"

namespace {

// A new parser and stream serve each call, so nothing carries over from one write to the next. The
// depth is the indentation level of the node itself, not of its children.
std::u16string written(const DOMNodeVirtual& node, int32_t depth = 0, bool pretty = true) {
  XmlDomParser parser;
  WideStringStream out;
  parser.write(out, depth, pretty, node);
  return out.str();
}

// The result is unwrapped with value() without a test first, so callers must pass text that can be
// encoded.
std::string utf8(const std::u16string& text) { return encodeUtf8String(text).value(); }

// The parser is a temporary that is gone when this returns; the caller owns the document and uses
// it without the parser.
std::unique_ptr<DOMDocument> parseWide(const std::u16string& text) { return XmlDomParser().parseText(text); }

// The tree of most layout cases: a prefixed root with a declaration and two attributes, a text-only child, a
// comment, a CDATA section, a child that repeats the root's declaration and adds one, and an element whose own
// value is hidden by its children.
std::unique_ptr<DOMElement> layoutTree(DOMDocument& document) {
  auto root = document.createElementNS(u"urn:p", u"p:Root");
  // An empty attribute set with a namespace and a prefixed name acts as a declaration: the writer
  // shows xmlns:p="urn:p" for it and no p:x attribute.
  root->setAttributeNS(u"urn:p", u"p:x", u"");
  root->setAttribute(u"id", u"7");
  root->setAttribute(u"name", u"x y");
  root->appendChild(document.createElement(u"Title"))->setNodeValue(u"Hello");
  root->appendChild(document.createComment(u"note"));
  root->appendChild(document.createCDATASection(u"raw <data>"));
  // appendChild takes over the new node and returns a plain pointer to it, which is how the item
  // can still be filled in after it has joined the tree.
  DOMElement* item = root->appendChild(document.createElementNS(u"urn:p", u"p:Item"));
  item->setAttributeNS(u"urn:p", u"p:x", u"");
  item->setAttributeNS(u"urn:q", u"q:x", u"");
  item->setAttribute(u"k", u"v");
  item->setNodeValue(u"hidden");
  item->appendChild(document.createElement(u"Leaf"));
  return root;
}

TEST(XmlWriter, PrettyLayoutIsExact) {
  DOMDocument document;
  auto small = document.createElement(u"R");
  small->setAttribute(u"a", u"1");
  small->appendChild(document.createElement(u"C"));
  // One space follows the tag name and one precedes the closing bracket, with the attributes
  // between them. An element without attributes therefore shows two spaces, as in <C  />.
  EXPECT_EQ(written(*small), u"<R a=\"1\" >\n\t<C  />\n</R>\n");

  const auto root = layoutTree(document);
  EXPECT_EQ(written(*root),
            u"<p:Root xmlns:p=\"urn:p\" id=\"7\" name=\"x y\" >\n"
            u"\t<Title  >Hello</Title>\n"
            u"\t<!-- note -->\n"
            u"\t<![CDATA[ raw <data> ]]>\n"
            u"\t<p:Item xmlns:q=\"urn:q\" k=\"v\" >\n"
            u"\t\t<Leaf  />\n"
            u"\t</p:Item>\n"
            u"</p:Root>\n");
  // The item is still attached to the root here, so p stays undeclared in the output although the
  // root itself is not written. Depth 2 gives two tabs for the item and three for its leaf.
  EXPECT_EQ(written(*root->getLastChild(), 2),
            u"\t\t<p:Item xmlns:q=\"urn:q\" k=\"v\" >\n\t\t\t<Leaf  />\n\t\t</p:Item>\n");
}

TEST(XmlWriter, CompactLayoutEndsOnlyCommentLines) {
  DOMDocument document;
  const auto root = layoutTree(document);
  // Depth 3 leaves no trace: without pretty printing no tabs are written.
  EXPECT_EQ(written(*root, 3, false),
            u"<p:Root xmlns:p=\"urn:p\" id=\"7\" name=\"x y\" ><Title  >Hello</Title><!-- note -->\n"
            u"<![CDATA[ raw <data> ]]><p:Item xmlns:q=\"urn:q\" k=\"v\" ><Leaf  /></p:Item></p:Root>");
}

TEST(XmlWriter, DocumentsWriteTheirChildrenAtTheirOwnDepth) {
  DOMImplementation implementation;
  const auto type = implementation.createDocumentType(u"doc", u"12345", u"6789");
  // The document receives a plain pointer and the test keeps ownership of the type, which is
  // written on its own further down. The name Root given here produces no element; the only one in
  // the output is appended below.
  auto document = implementation.createDocument(u"", u"Root", type.get());
  document->setNodeValue(u"not written");
  document->appendChild(document->createComment(u"c"));
  document->appendChild(document->createElement(u"Root"))->setAttribute(u"v", u"1");
  // A document adds no level of its own: written at depth 1, its children get one tab, not two.
  EXPECT_EQ(written(*document, 1), u"\t<!-- c -->\n\t<Root v=\"1\" />\n");
  EXPECT_EQ(written(*document, 0, false), u"<!-- c -->\n<Root v=\"1\" />");

  // Kinds the writer does not write.
  auto attr = document->createAttribute(u"a");
  // The attribute and the text get real values, so an empty result shows that the kind is skipped
  // rather than that there was nothing to write.
  attr->setValue(u"1");
  DOMText text;
  text.setNodeValue(u"t");
  EXPECT_EQ(written(*attr), u"");
  EXPECT_EQ(written(text), u"");
  EXPECT_EQ(written(*type), u"");
}

TEST(XmlWriter, EveryLineEndReachesTheDestination) {
  // Each flush moves the collected text into a new entry and leaves pending empty, so an entry is
  // exactly what was written between two flushes.
  struct Recorder final : WideOutputStream {
    std::u16string pending;
    std::vector<std::u16string> flushed;
    void write(std::u16string_view text) override { pending.append(text); }
    void flush() override { flushed.push_back(std::exchange(pending, {})); }
  };
  DOMDocument document;
  Recorder out;
  // The temporary tree lives until the end of this statement, which covers the whole write.
  XmlDomParser().write(out, 0, true, *layoutTree(document));
  EXPECT_EQ(out.pending, u"");
  // Eight lines: the root's two tags, Title, the comment, the CDATA section, the item's two tags
  // and Leaf. The check must stop the test on a wrong count, as the loop below would not notice a
  // missing line.
  ASSERT_EQ(out.flushed.size(), 8u);
  for (const std::u16string& line : out.flushed) {
    // find gives the first line end, so a second one inside the entry would yield a smaller index
    // than the last character's.
    EXPECT_EQ(line.find(u'\n'), line.size() - 1) << toNarrow(line);
  }
}

TEST(XmlWriter, AttributeValuesAreEscapedAndReadBackUnchanged) {
  struct Case {
    std::u16string value, escaped;
  };
  // Text that already looks escaped is escaped again, otherwise &amp; would read back as a bare
  // ampersand. Backslashes are ordinary characters, even before a quote, and a tab is written raw.
  const std::vector<Case> cases = {
      {u"& \" ' < >", u"&amp; &quot; &apos; &lt; &gt;"},
      {u"&amp;&lt;", u"&amp;amp;&amp;lt;"},
      {u"C:\\menus\\", u"C:\\menus\\"},
      {u"a\\ b\\=c\\\"", u"a\\ b\\=c\\&quot;"},
      {u"\t\u00e9\U0001F600", u"\t\u00e9\U0001F600"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toNarrow(c.value));
    DOMDocument document;
    auto e = document.createElement(u"e");
    e->setAttribute(u"v", c.value);
    const std::u16string text = written(*e);
    EXPECT_EQ(text, u"<e v=\"" + c.escaped + u"\" />\n");
    const auto back = parseWide(text);
    EXPECT_EQ(back->getFirstChild()->getAttributes()->getNamedItem(u"v")->getNodeValue(), c.value);
  }
}

TEST(XmlWriter, RepeatedDeclarationsAreLeftOutOnlyWhenTheURIIsTheSame) {
  struct Case {
    std::u16string childUri;
    std::u16string childTag;
  };
  // The element m between the two declares nothing, so dropping the first child's declaration
  // requires looking past the direct parent. With urn:b the prefix is bound anew and the
  // declaration has to stay.
  const std::vector<Case> cases = {
      {u"urn:a", u"\t\t<p:c  />\n"},
      {u"urn:b", u"\t\t<p:c xmlns:p=\"urn:b\"  />\n"},
  };
  for (const Case& c : cases) {
    DOMDocument document;
    auto top = document.createElementNS(u"urn:a", u"p:top");
    top->setAttributeNS(u"urn:a", u"p:x", u"");
    DOMElement* middle = top->appendChild(document.createElement(u"m"));
    DOMElement* child = middle->appendChild(document.createElementNS(c.childUri, u"p:c"));
    child->setAttributeNS(c.childUri, u"p:x", u"");
    EXPECT_EQ(written(*top), u"<p:top xmlns:p=\"urn:a\"  >\n\t<m  >\n" + c.childTag + u"\t</m>\n</p:top>\n");
    // Written on its own, without a parent, the child keeps its declaration.
    auto alone = document.createElementNS(c.childUri, u"p:c");
    alone->setAttributeNS(c.childUri, u"p:x", u"");
    EXPECT_EQ(written(*alone), u"<p:c xmlns:p=\"" + c.childUri + u"\"  />\n");
  }
}

// ---- Random trees: write, read back, write again ----

class RandomTrees {
 public:
  // The whole tree follows from the seed through this one generator. Adding, removing or
  // reordering a draw changes everything drawn after it, and so the tree behind a given seed.
  explicit RandomTrees(uint32_t seed) : rng(seed) {}

  std::unique_ptr<DOMElement> tree(DOMDocument& document) {
    auto root = element(document, 0);
    fill(document, *root, 0);
    return root;
  }

 private:
  // The list must not be empty, since its size is the divisor.
  std::u16string pick(const std::vector<std::u16string>& choices) { return choices[rng() % choices.size()]; }

  // Attribute values draw on everything the writer has to escape or keep as it stands.
  std::u16string attributeValue() {
    static const std::vector<std::u16string> pieces = {
        u"&",  u"\"",     u"'",      u"<",          u">",     u"\\",   u"\t",  u"\n", u" ",          u"a",
        u"Z9", u"\u00e9", u"\u4e2d", u"\U0001F600", u"&amp;", u"\\\"", u"-->", u"=",  u"C:\\menus\\"};
    std::u16string value;
    // Zero to seven pieces, so empty values occur too, and neighbouring pieces can join into new
    // sequences.
    for (uint32_t n = rng() % 8; n > 0; --n) value += pick(pieces);
    return value;
  }

  // Text of an element without children, as the parser can give it back: no surrounding white space, nothing
  // the text step stops at or takes as markup.
  std::u16string textValue() {
    static const std::vector<std::u16string> pieces = {u"word",       u"x1", u"\u00fc", u"\u4e2d",
                                                       u"\U0001F600", u"'",  u"\"",     u"="};
    // The first piece is drawn outside the loop, so the text is never empty; single spaces go only
    // between pieces, one to four in all.
    std::u16string value = pick(pieces);
    for (uint32_t n = rng() % 4; n > 0; --n) value += u" " + pick(pieces);
    return value;
  }

  std::unique_ptr<DOMElement> element(DOMDocument& document, int depth) {
    static const std::vector<std::u16string> names = {u"Title", u"Chapter", u"MediaTrack", u"a",
                                                      u"x.y",   u"n-1",     u"_z",         u"\u00e9l"};
    const bool prefixed = rng() % 5 == 0;
    auto e = prefixed ? document.createElementNS(u"urn:p", u"p:" + pick(names)) : document.createElement(pick(names));
    // A prefixed element always declares its prefix, even below another that did, which exercises
    // the dropping of repeats. An unprefixed root declares it half the time without using it.
    if (prefixed || (depth == 0 && rng() % 2)) e->setAttributeNS(u"urn:p", u"p:x", u"");
    static const std::vector<std::u16string> attributeNames = {u"objectID", u"location", u"name", u"v", u"lang"};
    // The first i names are taken in order, i being 0 to 5, so no name occurs twice in an element.
    // With i = 2 it gets objectID and location.
    for (size_t i = rng() % (attributeNames.size() + 1), k = 0; k < i; ++k) {
      e->setAttribute(attributeNames[k], attributeValue());
    }
    return e;
  }

  void fill(DOMDocument& document, DOMElement& parent, int depth) {
    // The root is depth 0 and nodes at depth 5 get no children, which bounds the recursion; above
    // that, each gets zero to four.
    const uint32_t children = depth >= 5 ? 0 : rng() % 5;
    if (children == 0) {
      // Only childless elements get a value, because the writer leaves out the value of an element
      // that has children.
      if (rng() % 2) parent.setNodeValue(textValue());
      return;
    }
    for (uint32_t i = 0; i < children; ++i) {
      DOMElement* child = parent.appendChild(element(document, depth + 1));
      fill(document, *child, depth + 1);
    }
  }

  std::mt19937 rng;
};

// Element names, prefixes, namespace URIs, attributes (in order) and the values of childless elements agree.
void expectSameElements(const DOMNodeVirtual& expected, const DOMNodeVirtual& actual) {
  // A failed ASSERT leaves only this call; the callers go on with the next siblings.
  ASSERT_EQ(toNarrow(actual.getNodeName()), toNarrow(expected.getNodeName()));
  EXPECT_EQ(actual.getPrefix(), expected.getPrefix());
  EXPECT_EQ(actual.getNamespaceURI(), expected.getNamespaceURI());
  ASSERT_EQ(actual.getAttributes()->getLength(), expected.getAttributes()->getLength());
  for (uint32_t i = 0; i < expected.getAttributes()->getLength(); ++i) {
    EXPECT_EQ(actual.getAttributes()->item(i)->getNodeName(), expected.getAttributes()->item(i)->getNodeName());
    EXPECT_EQ(utf8(actual.getAttributes()->item(i)->getNodeValue()),
              utf8(expected.getAttributes()->item(i)->getNodeValue()));
  }
  // The loop below tests only the expected side for its end, so unequal counts must stop here
  // before the other pointer runs out.
  ASSERT_EQ(actual.getChildNodes()->getLength(), expected.getChildNodes()->getLength());
  if (!expected.hasChildNodes()) {
    EXPECT_EQ(actual.getNodeValue(), expected.getNodeValue());
  }
  for (const DOMNodeVirtual *e = expected.getFirstChild(), *a = actual.getFirstChild(); e;
       e = e->getNextSibling(), a = a->getNextSibling()) {
    expectSameElements(*e, *a);
  }
}

bool xmllintAvailable() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

TEST(XmlWriter, RandomTreesRoundTripToAFixedPoint) {
  std::vector<std::string> documents;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    DOMDocument document;
    const auto tree = RandomTrees(seed).tree(document);
    for (const bool pretty : {true, false}) {
      const std::u16string first = written(*tree, 0, pretty);
      const auto back = parseWide(first);
      // The next lines dereference the first child, so a document without exactly one top node
      // ends the test.
      ASSERT_EQ(back->getChildNodes()->getLength(), 1u);
      expectSameElements(*tree, *back->getFirstChild());
      // The parsed tree must give the same text again in the same layout.
      EXPECT_EQ(utf8(written(*back->getFirstChild(), 0, pretty)), utf8(first));
      documents.push_back(utf8(first));
    }
  }

  // The round trips above have already been checked; skipping drops only the xmllint pass over the
  // 400 documents, two layouts for each of 200 seeds.
  if (!xmllintAvailable()) {
    GTEST_SKIP() << "xmllint is not installed";
  }
  ScratchFolder folder;
  std::string command = "xmllint --noout";
  for (size_t i = 0; i < documents.size(); ++i) {
    const std::string path = folder.file("doc" + std::to_string(i) + ".xml");
    // The unnamed stream closes at the end of the statement, so the file is complete before
    // xmllint opens it.
    std::ofstream(path, std::ios::binary) << documents[i];
    command += " " + path;
  }
  const int status = std::system((command + " 2>" + folder.file("errors.txt")).c_str());
  std::ifstream errors(folder.file("errors.txt"));
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::string report((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
  EXPECT_EQ(status, 0) << report.substr(0, 2000);
}

TEST(XmlWriter, LayoutTreePassesAnIndependentChecker) {
  if (!xmllintAvailable()) {
    GTEST_SKIP() << "xmllint is not installed";
  }
  DOMDocument document;
  ScratchFolder folder;
  const std::string path = folder.file("layout.xml");
  std::ofstream(path, std::ios::binary) << utf8(written(*layoutTree(document)));
  EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
}

}  // namespace
