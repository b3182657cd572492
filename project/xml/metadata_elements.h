#pragma once
// The twenty metadata elements of a project file, as one table that the reader and the writer share: for each
// element its name and, after the objectID every one of them carries, its attributes in written order with the
// node field each one fills.
//
// The quantizer distribution travels as one attribute holding a list of unsigned 16-bit values: written with ", "
// between the values, read by splitting at every "," (empty pieces included) and taking each piece's leading
// integer, of which the low 16 bits are kept.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MenuNode;

struct MetadataAttribute {
  enum class Form { Text, Integer };

  std::u16string_view name;
  // Integers are read with the integer getter and stored through storeInteger; texts (the quantizer list
  // included) with the text getter and stored through storeText.
  Form form;
  // Written always, or only when the written value is not empty.
  bool writtenOnlyWhenNotEmpty;
  void (*storeInteger)(MenuNode& node, int32_t value);
  void (*storeText)(MenuNode& node, std::u16string_view value);
  // The attribute's value as written.
  std::u16string (*writtenValue)(const MenuNode& node);
};

struct MetadataElement {
  std::u16string_view name;
  // Whether a node is of the class this element reads into and writes from.
  bool (*holds)(const MenuNode& node);
  std::vector<MetadataAttribute> attributes;
};

// The twenty elements, in the order of the system's table; null when `name` is none of them.
std::span<const MetadataElement> metadataElements();
const MetadataElement* findMetadataElement(std::u16string_view name);

// The quantizer list forms; the empty text is the empty list.
std::vector<uint16_t> parseQuantizerList(std::u16string_view text);
std::u16string formatQuantizerList(const std::vector<uint16_t>& values);
