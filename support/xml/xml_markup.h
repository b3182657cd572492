#pragma once
// The markup texts that the tokenizer recognises and the writer writes. constexpr, so they exist before any code
// runs and no initialisation order can bite.

#include <string_view>

namespace xml_markup {

inline constexpr std::u16string_view kEquals = u"=";
inline constexpr std::u16string_view kColon = u":";
inline constexpr std::u16string_view kSpace = u" ";
inline constexpr std::u16string_view kTab = u"\t";
inline constexpr std::u16string_view kLineFeed = u"\n";
inline constexpr std::u16string_view kQuote = u"\"";
inline constexpr std::u16string_view kStartTagOpen = u"<";
inline constexpr std::u16string_view kTagClose = u">";
inline constexpr std::u16string_view kEmptyTagClose = u"/>";
inline constexpr std::u16string_view kEndTagOpen = u"</";
inline constexpr std::u16string_view kCommentOpen = u"<!--";
inline constexpr std::u16string_view kCommentClose = u"-->";
inline constexpr std::u16string_view kCDataOpen = u"<![CDATA[";
inline constexpr std::u16string_view kCDataClose = u"]]>";
inline constexpr std::u16string_view kNamespaceDeclaration = u"xmlns:";

// The tag token of an XML declaration ("<?xml ... ?>"), which leaves no node.
inline constexpr std::u16string_view kXmlDeclarationTag = u"?xml";
// A document type declaration, compared in lower case; the dialect rejects it.
inline constexpr std::u16string_view kDoctypeTag = u"!doctype";
// The node name the parser gives every CDATA section.
inline constexpr std::u16string_view kCDataNodeName = u"XMLcDataNode";

// Markup tokens in the order they are tried: a longer token comes before the shorter one it starts with.
inline constexpr std::u16string_view kMarkupTokens[] = {kEquals,        kEndTagOpen,   kCommentOpen,
                                                        kCDataOpen,     kStartTagOpen, kTagClose,
                                                        kEmptyTagClose, kCommentClose, kCDataClose};

// The five predefined entities and the characters they stand for.
struct Entity {
  std::u16string_view reference;
  char16_t character;
};
inline constexpr Entity kEntities[] = {
    {u"&amp;", u'&'}, {u"&apos;", u'\''}, {u"&gt;", u'>'}, {u"&lt;", u'<'}, {u"&quot;", u'"'}};

inline constexpr bool isWhitespace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace xml_markup
