#pragma once
// Helpers of the project XML suites: reading a project text into a tree, writing a tree back, and catching the
// message of a failed read or write.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "project/menu_node.h"
#include "project/node_factory.h"
#include "project/xml/menu_xml_reader.h"
#include "project/xml/menu_xml_writer.h"
#include "support/exceptions.h"
#include "support/utf8.h"
#include "support/wide_stream.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"

namespace project_xml_test {

inline std::string utf8(std::u16string_view text) { return encodeUtf8String(text).value(); }
inline std::u16string wide(std::string_view text) { return decodeUtf8String(text).value(); }

// Reads the first top-level element of `text` with a reader that knows the standard factory.
inline std::unique_ptr<MenuNode> readProject(std::u16string_view text) {
  const std::unique_ptr<DOMDocument> document = XmlDomParser().parseText(std::u16string(text));
  MenuGeneratorFactory factory;
  MenuXmlReader reader;
  reader.registerFactory(&factory);
  return std::unique_ptr<MenuNode>(reader.readDocument(*document->getFirstChild(), nullptr));
}

inline std::u16string writeProject(const MenuNode& root) {
  WideStringStream out;
  MenuXmlWriter().writePemuMediaManager(out, root);
  return out.str();
}

// The message of the PemuException that `action` throws; nullopt when it throws nothing.
template <class Action>
std::optional<std::string> pemuError(Action&& action) {
  try {
    action();
  } catch (const PemuException& error) {
    return error.getMessage();
  }
  return std::nullopt;
}

// The tree's type names, a node's children in parentheses after it: "Media(Title(Chapter,MediaTrack))".
inline std::string shape(const MenuNode& node) {
  std::string text = utf8(node.getTypeName());
  if (node.getChildCount() == 0) return text;
  text += "(";
  for (int32_t i = 0; i < node.getChildCount(); ++i) {
    if (i > 0) text += ",";
    text += shape(*node.getChild(static_cast<uint32_t>(i)));
  }
  return text + ")";
}

inline std::optional<std::string> readError(std::u16string_view text) {
  return pemuError([&] { readProject(text); });
}

// A node of the kind, made with the standard factory: hung under `parent`, or owned by the caller.
template <class Node>
Node& make(MenuNode& parent) {
  return dynamic_cast<Node&>(*MenuGeneratorFactory().create(Node::kTypeName, &parent));
}

template <class Node>
std::unique_ptr<Node> makeRoot() {
  return std::unique_ptr<Node>(dynamic_cast<Node*>(MenuGeneratorFactory().create(Node::kTypeName, nullptr)));
}

}  // namespace project_xml_test
