/*
 * Turns a project file into a node tree and a tree back into UTF-8 text. Loading goes from raw
 * bytes through a DOM document to the tree, and the document is released once the tree is built.
 * DOMException from parsing and PemuException from reading or writing the tree become
 * std::runtime_error, which callers can catch as std::exception.
 */
#include "tools/projxml/project_file.h"

#include <stdexcept>

#include "project/xml/menu_xml_reader.h"
#include "project/xml/menu_xml_writer.h"
#include "support/exceptions.h"
#include "support/file_routines.h"
#include "support/utf8.h"
#include "support/wide_stream.h"
#include "support/xml/dom.h"
#include "support/xml/xml_dom_parser.h"

namespace {

std::string utf8(const std::u16string& text) {
  std::optional<std::string> bytes = encodeUtf8String(text);
  return bytes ? *bytes : std::string("(text that is not UTF-16)");
}

std::unique_ptr<DOMDocument> parseFile(const std::string& path) {
  const std::u16string widePath = decodeUtf8String(path).value_or(u"");
  const uint64_t size = fileSize(widePath);
  // An empty file skips the read and leaves the pointer null, so it reports the same error as a
  // failed read.
  std::unique_ptr<uint8_t[]> bytes = size > 0 ? fileReadAt(widePath, 0, size) : nullptr;
  if (!bytes) throw std::runtime_error("Cannot read " + path);
  uint64_t start = 0;
  while (start < size && bytes[start] != '<') ++start;
  if (start == size) throw std::runtime_error("No XML element in " + path);
  try {
    // The length shrinks with the skipped prefix: a 100-byte file with a three-byte mark is parsed
    // from offset 3 for 97 bytes.
    return XmlDomParser().parse(bytes.get() + start, size - start);
  } catch (const DOMException& error) {
    throw std::runtime_error(utf8(error.message));
  }
}

}  // namespace

std::unique_ptr<MenuNode> loadProjectFile(const std::string& path) {
  const std::unique_ptr<DOMDocument> document = parseFile(path);
  std::unique_ptr<MenuNode> root;
  try {
    root = readProjectTree(*document);
  } catch (const PemuException& error) {
    throw std::runtime_error(error.getMessage());
  }
  if (!root) throw std::runtime_error("No PemuMediaManager element in " + path);
  return root;
}

std::string projectXmlText(const MenuNode& root) {
  WideStringStream text;
  try {
    MenuXmlWriter().writePemuMediaManager(text, root);
  } catch (const PemuException& error) {
    throw std::runtime_error(error.getMessage());
  }
  std::optional<std::string> bytes = encodeUtf8String(text.str());
  if (!bytes) throw std::runtime_error("The project text cannot be encoded as UTF-8");
  return *bytes;
}
