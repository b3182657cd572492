#pragma once
// A canonical, line-per-node text of a document tree, for comparing parse results in tests. Values stand in
// square brackets; a backslash, "]", control characters and everything beyond ASCII are escaped so the text stays
// plain ASCII.
//
//   #document [value]           the document (its value only when not empty)
//   E name p=prefix ns=[uri] [value]
//   A name=[value]              an attribute
//   N prefix=[uri]              a namespace declaration
//   C [data]                    a comment
//   D name=[data]               a CDATA section
//
// Children and attributes are indented two spaces below their node.

#include <string>

class DOMNodeVirtual;

std::string dumpTree(const DOMNodeVirtual& node);
