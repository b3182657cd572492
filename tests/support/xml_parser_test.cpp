#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/text_convert.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"
#include "support/xml/xml_tokenizer.h"
#include "xml_dump.h"

namespace {

std::unique_ptr<DOMDocument> parseUtf8(std::string_view text) {
  XmlDomParser parser;
  return parser.parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

struct DumpCase {
  std::string input;
  std::string dump;
};

TEST(XmlParser, DocumentsParseToTheExpectedTree) {
  const std::vector<DumpCase> cases = {
      // Empty texts, byte-order mark, declaration.
      {"", "#document\n"},
      {"\xEF\xBB\xBF", "#document\n"},
      {"\xEF\xBB\xBF<a/>", "#document\n  E a\n"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>", "#document\n  E a\n"},
      {"<?xml version=\"1.0\" ?>\n<a/>\n", "#document\n  E a\n"},
      // Comments and CDATA: white space after the opening token is dropped, before the closing one kept.
      {"<!-- c --><a/>", "#document\n  C [c ]\n  E a\n"},
      {"<!--\n  two\n  lines\n-->", "#document\n  C [two\\n  lines\\n]\n"},
      {"<a><!--x--><![CDATA[ 1 < 2 & \"3\" ]]></a>",
       "#document\n  E a\n    C [x]\n    D XMLcDataNode=[1 < 2 & \"3\" ]\n"},
      // Text: no node of its own; the last run of an element is its value, raw.
      {"<a>  x  y </a>", "#document\n  E a [x  y ]\n"},
      {"<a>x<b/>y</a>", "#document\n  E a [y]\n    E b\n"},
      {"<a>&lt;&#65; b</a>", "#document\n  E a [&lt;&#65; b]\n"},
      {"<a>\n\t<b/>\n</a>", "#document\n  E a\n    E b\n"},
      {"<a/>tail ", "#document [tail ]\n  E a\n"},
      {"<a/>tail", "#document\n  E a\n"},
      {"<a>x</a >", "#document\n  E a [x]\n"},
      // Attributes: double-quoted, unquoted (to the nearest delimiter), single quotes kept, duplicates kept.
      {"<a x=\"1\" y=2/>", "#document\n  E a\n    A x=[1]\n    A y=[2]\n"},
      {"<a x='1'/>", "#document\n  E a\n    A x=['1']\n"},
      {"<a\r\n\tx = \"1\"\r\n\ty=\"\"\r\n/>", "#document\n  E a\n    A x=[1]\n    A y=[]\n"},
      {"<a x=\"1\" x=\"2\"/>", "#document\n  E a\n    A x=[1]\n    A x=[2]\n"},
      {"<a x=\"a\tb\nc\"/>", "#document\n  E a\n    A x=[a\\tb\\nc]\n"},
      // Entities: decoded once, in attribute values only.
      {"<a x=\"&lt;&amp;\" y=\"&amp;lt;\" z=\"&#65;&bogus; &\"/>",
       "#document\n  E a\n    A x=[<&]\n    A y=[&lt;]\n    A z=[&#65;&bogus; &]\n"},
      {"<a x=\"&quot;&apos;&gt;\" y=&lt;&gt;/>", "#document\n  E a\n    A x=[\"'>]\n    A y=[<>]\n"},
      // Backslashes: ordinary inside double quotes; in unquoted values an escape of the delimiter after them.
      {"<a x=\"C:\\menus\\\" y=\"\\\\ \\=\"/>",
       "#document\n  E a\n    A x=[C:\\\\menus\\\\]\n    A y=[\\\\\\\\ \\\\=]\n"},
      {"<a x=a\\ b y=c\\=d z=e\\>f/>", "#document\n  E a\n    A x=[a b]\n    A y=[c=d]\n    A z=[e>f]\n"},
      {"<a\\ b/>", "#document\n  E a\\\\ b\n"},
      // Namespaces: only element prefixes are resolved, through the element's own and its ancestors' declarations.
      {"<p:a xmlns:p=\"urn:p\"/>", "#document\n  E a p=p ns=[urn:p]\n    N p=[urn:p]\n"},
      {"<p:a xmlns:p=\"u\"><b><p:c/></b></p:a>",
       "#document\n  E a p=p ns=[u]\n    N p=[u]\n    E b\n      E c p=p ns=[u]\n"},
      {"<a xmlns=\"urn:d\" q:x=\"1\"/>", "#document\n  E a\n    A xmlns=[urn:d]\n    A q:x=[1]\n"},
      {"<p:a xmlns:p=\"\"/>", "#document\n  E a p=p\n    N p=[]\n"},
      // Non-ASCII text survives.
      {"<a x=\"\xC3\xA9\xF0\x9F\x98\x80\">\xC3\xBC</a>",
       "#document\n  E a [\\u00FC]\n    A x=[\\u00E9\\uD83D\\uDE00]\n"},
      // Long words: no distance limit on tokens.
      {"<a x=" + std::string(20000, 'v') + "/>", "#document\n  E a\n    A x=[" + std::string(20000, 'v') + "]\n"},
      {"<a>" + std::string(20000, 't') + "</a>", "#document\n  E a [" + std::string(20000, 't') + "]\n"},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 80));
    const auto document = parseUtf8(c.input);
    EXPECT_EQ(dumpTree(*document), c.dump);
  }
}

struct ErrorCase {
  std::string input;
  uint32_t code;
  std::u16string message;
};

TEST(XmlParser, SyntaxErrorsThrowTheirCodesAndTexts) {
  const std::string deep = [] {
    std::string text;
    for (uint32_t i = 0; i <= XmlDomParser::kMaxNestingDepth; ++i) text += "<a>";
    return text;
  }();
  const std::vector<ErrorCase> cases = {
      {"<!DOCTYPE html><a/>", 5, u"Found <!DOCTYPE This is an HTML File"},
      {"<?xml version=\"1.0\"?>\n<!doctype a>", 5, u"Found <!doctype This is an HTML File"},
      {"<p:a xmlns:p=\"u\"></q:a>", 5, u"</q:a> does not match: <p: a>"},
      {"<p:a xmlns:p=\"u\"></a>", 5, u"</> does not match: <a>"},
      {"<p:a xmlns:p=\"u\"></p:b>", 5, u"</b> does not match: <a>"},
      {"<a></b>", 5, u"</b> does not match: <a>"},
      {"<a><b></a>", 5, u"</a> does not match: <b>"},
      {"</a>", 5, u"</a> does not match: <>"},
      {"<a></a x>", 5, u"After: </a expected >, found: x"},
      {"<a><!-- x", 5, u"After: x expected --> , found: "},
      {"<a><![CDATA[ x ]]", 5, u"After: x ]] expected ]]> , found: "},
      {"<a b", 5, u"Missing end delimeter for: a"},
      {"<a\n", 5, u"Missing end delimeter for: a"},
      {"<p:a xmlns:p=\"u\" <b/>", 8, u"Element: a Token: = is missing after attribute name: <"},
      {"<a x/>", 8, u"Element: a Token: = is missing after attribute name: x"},
      {"<a x y=\"1\"/>", 8, u"Element: a Token: = is missing after attribute name: x"},
      {"<p:a/>", 14, u"No namespaceUri defined for: p"},
      {"<a xmlns:p=\"u\"/><p:b/>", 14, u"No namespaceUri defined for: p"},
      // A document cut short: an element still open at the end of the text.
      {"<a><b></b>", 5, u"Missing end tag for: a"},
      {"<a>text", 5, u"Missing end tag for: a"},
      {"<a><b/>   ", 5, u"Missing end tag for: a"},
      {"<?xml?><a/>", 5, u"Missing end tag for: ?xml?"},
      // A double-quoted value that never closes.
      {"<a x=\"1/>\n<b/>", 5, u"Missing end quote for attribute: x"},
      // Nesting deeper than the limit.
      {deep, 5, u"Nesting deeper than 1000 levels at: a"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 80));
    try {
      parseUtf8(c.input);
      ADD_FAILURE() << "parsed without error";
    } catch (const DOMException& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(toNarrow(e.message), toNarrow(c.message));
    }
  }
}

TEST(XmlParser, NestingUpToTheLimitParses) {
  std::string text;
  for (uint32_t i = 0; i < XmlDomParser::kMaxNestingDepth; ++i) text += "<a>";
  for (uint32_t i = 0; i < XmlDomParser::kMaxNestingDepth; ++i) text += "</a>";
  const auto document = parseUtf8(text);
  uint32_t depth = 0;
  for (const DOMNodeVirtual* node = document->getFirstChild(); node; node = node->getFirstChild()) ++depth;
  EXPECT_EQ(depth, XmlDomParser::kMaxNestingDepth);

  // Far deeper input is refused at the limit, not by running out of stack.
  std::string hostile;
  for (int i = 0; i < 200000; ++i) hostile += "<a>";
  EXPECT_THROW(parseUtf8(hostile), DOMException);
}

TEST(XmlParser, BackslashBeforeLtNeverStallsTheTextStep) {
  // An escaped "<" is not markup, so the text run goes on past it; the parse always ends.
  EXPECT_EQ(dumpTree(*parseUtf8("<p>a\\<b</p>")), "#document\n  E p [a\\\\<b]\n");
  try {
    parseUtf8("<p>C:\\dir\\</p>");
    ADD_FAILURE() << "parsed without error";
  } catch (const DOMException& e) {
    EXPECT_EQ(e.message, u"Missing end tag for: p");
  }
  EXPECT_EQ(dumpTree(*parseUtf8("<p>C:\\dir\\</p></p>")), "#document\n  E p [C:\\\\dir\\\\</p>]\n");
}

TEST(XmlParser, InvalidUtf8IsAnErrorOfItsOwn) {
  for (const std::string bytes :
       {"<a>\xFF</a>", "<a x=\"\xC3\"/>", "\xEF\xBB\xBF<a>\x80</a>", "<a>\xF4\x90\x80\x80</a>"}) {
    SCOPED_TRACE(bytes);
    EXPECT_THROW(
        {
          try {
            parseUtf8(bytes);
          } catch (const DOMException&) {
            ADD_FAILURE() << "a DOMException for bytes that are not text";
          }
        },
        std::runtime_error);
  }
}

TEST(XmlParser, OneParserReadsSeveralDocuments) {
  XmlDomParser parser;
  const std::string first = "<a x=\"1\"><b/></a>";
  const std::string broken = "<a><b></a>";
  const std::string second = "<c/>";
  const auto one = parser.parse(reinterpret_cast<const uint8_t*>(first.data()), first.size());
  EXPECT_THROW(parser.parse(reinterpret_cast<const uint8_t*>(broken.data()), broken.size()), DOMException);
  const auto two = parser.parse(reinterpret_cast<const uint8_t*>(second.data()), second.size());
  EXPECT_EQ(dumpTree(*one), "#document\n  E a\n    A x=[1]\n    E b\n");
  EXPECT_EQ(dumpTree(*two), "#document\n  E c\n");
  EXPECT_EQ(dumpTree(*parser.parseText(u"<d>\u00e9</d>")), "#document\n  E d [\\u00E9]\n");
}

TEST(XmlParser, TokenizerSplitsAtTheNearestUnescapedDelimiter) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> tokens;  // up to the first empty token
  };
  const std::vector<Case> cases = {
      {u"<a x=\"1\"/>", {u"<", u"a", u"x", u"=", u"\"1\"", u"/>"}},
      {u"  a\tb\r\nc ", {u"a", u"b", u"c"}},
      {u"a=b=c", {u"a", u"=", u"b", u"="}},  // the last word has no delimiter after it
      {u"a\\ b c ", {u"a\\ b", u"c"}},
      {u"\\<a <b", {u"\\<a", u"<"}},
      {u"a\\/>b/>", {u"a\\/", u">", u"b", u"/>"}},  // ">" on its own is a delimiter too
      {u"x-->y]]>z>", {u"x", u"-->", u"y", u"]]>", u"z", u">"}},
      {u"a-b]c/d>", {u"a-b]c/d", u">"}},
      {u"<!--<![CDATA[</<>", {u"<!--", u"<![CDATA[", u"</", u"<", u">"}},
      {u"=a ", {u"=", u"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toNarrow(c.text));
    XmlTokenizer tokenizer;
    tokenizer.load(c.text);
    std::vector<std::u16string> tokens;
    for (std::u16string_view token = tokenizer.nextToken(); !token.empty(); token = tokenizer.nextToken()) {
      tokens.emplace_back(token);
      tokenizer.commit();
    }
    EXPECT_EQ(tokens, c.tokens);
  }
}

TEST(XmlParser, TokenizerReadsOnlyWhatIsCommitted) {
  XmlTokenizer tokenizer;
  tokenizer.load(u"ab cd");
  EXPECT_EQ(tokenizer.nextToken(), u"ab");
  EXPECT_EQ(tokenizer.nextToken(), u"ab");
  EXPECT_EQ(tokenizer.peekChar(), u'a');
  tokenizer.commit();
  EXPECT_EQ(tokenizer.nextToken(), u"b");
  EXPECT_EQ(tokenizer.readUntil(u"d"), u"b c");
  EXPECT_EQ(tokenizer.readUntil(u"zz"), u"b cd");
  tokenizer.commit();
  EXPECT_EQ(tokenizer.peekChar(), u'\0');
  EXPECT_EQ(tokenizer.nextToken(), u"");
}

TEST(XmlParser, ValueTransforms) {
  const std::vector<std::pair<std::u16string, std::u16string>> entities = {
      {u"&lt;&amp;", u"<&"},
      {u"&amp;lt;", u"&lt;"},
      {u"&quot;&apos;&gt;", u"\"'>"},
      {u"& &am &AMP; &#65;", u"& &am &AMP; &#65;"},
      {u"", u""},
      {u"a&amp;amp;b", u"a&amp;b"},
  };
  for (const auto& [in, out] : entities) EXPECT_EQ(XmlTokenizer::decodeEntities(in), out) << toNarrow(in);
  const std::vector<std::pair<std::u16string, std::u16string>> escapes = {
      {u"", u""},         {u"a\\ b", u"a b"}, {u"\\=\\<\\>\\\t\\\r\\\n", u"=<>\t\r\n"},
      {u"\\t", u"\\t"},   {u"a\\", u"a\\"},   {u"\\\\", u"\\\\"},
      {u"\\\\ ", u"\\ "}, {u"\\\"", u"\\\""},
  };
  for (const auto& [in, out] : escapes) EXPECT_EQ(XmlTokenizer::removeEscapes(in), out) << toNarrow(in);
}

// Builds a flat document of about `bytes` bytes: many elements under one root, each with attributes and text,
// and no comment or CDATA closer anywhere (the case a scan for every delimiter to the end would make quadratic).
std::string flatDocument(size_t bytes) {
  std::string text = "<?xml version=\"1.0\"?>\n<PemuMediaManager objectID=\"1\" version=\"1.0\">\n";
  for (int i = 0; text.size() < bytes; ++i) {
    text +=
        "\t<MediaTrack objectID=\"" + std::to_string(i) +
        "\" trackID=\"01wb\" location=\"C:\\media\\track.mp3\" startTime=\"1.500000\" >some text here</MediaTrack>\n";
  }
  return text + "</PemuMediaManager>\n";
}

// Processor time of this thread, so that other work on the machine does not count.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsToParseAndWalk(const std::string& text, size_t& children) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double start = threadSeconds();
    const auto document = parseUtf8(text);
    children = 0;
    for (const DOMNodeVirtual* child = document->getFirstChild()->getFirstChild(); child;
         child = child->getNextSibling()) {
      ++children;
    }
    best = std::min(best, threadSeconds() - start);
  }
  return best;
}

TEST(XmlParser, ParsingAndWalkingTakeLinearTime) {
  size_t small = 0, large = 0;
  const double oneMegabyte = secondsToParseAndWalk(flatDocument(1 << 20), small);
  const double fourMegabytes = secondsToParseAndWalk(flatDocument(4 << 20), large);
  EXPECT_GT(large, 3 * small);
  // Linear work takes 4 times as long, a little more where the larger tree leaves the processor's caches (up to
  // 6.4 times seen on a busy machine); work that grows with the square of the size takes 16 times as long.
  EXPECT_LT(fourMegabytes, 10 * oneMegabyte) << oneMegabyte << " s for 1 MB, " << fourMegabytes << " s for 4 MB";
}

}  // namespace
