/*
 * Builds one shared table that links each metadata element's name to its attributes, where every
 * attribute carries plain functions that move a value between a node's field and its written form.
 * The templates make single attributes and the element shapes that recur; makeElements puts them
 * in order, metadataElements keeps the result, and findMetadataElement looks a name up in it. The
 * stored functions cast the node without checking its class, so `holds` must have accepted a node
 * before any of them is called on it. The two quantizer list functions convert the one attribute
 * that packs many numbers into a text.
 */
#include "project/xml/metadata_elements.h"

#include "project/metadata_nodes.h"
#include "project/node_class.h"
#include "support/text_convert.h"

namespace {

using Form = MetadataAttribute::Form;

// An attribute bound to a text field: `get` and `set` are the node class's accessors (members of a base class
// are fine, they are called on the node as its own class).
template <class Node, auto get, auto set>
MetadataAttribute text(std::u16string_view name, bool writtenOnlyWhenNotEmpty = false) {
  // The accessors are template arguments, not captured values, so the lambdas capture nothing and
  // can become the plain function pointers that MetadataAttribute stores. The unused storeInteger
  // is null, so a caller has to choose by `form` which store function to call.
  return {name,
          Form::Text,
          writtenOnlyWhenNotEmpty,
          nullptr,
          [](MenuNode& node, std::u16string_view value) { (static_cast<Node&>(node).*set)(value); },
          [](const MenuNode& node) { return std::u16string((static_cast<const Node&>(node).*get)()); }};
}

template <class Node, auto get, auto set>
MetadataAttribute integer(std::u16string_view name) {
  // The mirror of text: here storeText is the null one. The omit-when-empty flag is false because
  // a number always has at least one digit to write.
  return {name,    Form::Integer,
          false,   [](MenuNode& node, int32_t value) { (static_cast<Node&>(node).*set)(value); },
          nullptr, [](const MenuNode& node) { return intToWString((static_cast<const Node&>(node).*get)()); }};
}

template <class Node>
MetadataAttribute trackID(bool writtenOnlyWhenNotEmpty = false) {
  // The flag is passed on unchanged; with true, a node whose track id is empty is written without
  // the attribute.
  return text<Node, &Node::getTrackID, &Node::setTrackID>(u"trackID", writtenOnlyWhenNotEmpty);
}

template <class Node>
MetadataElement textOnly() {
  // The name and the class check both come from Node, so one template argument keeps the two in
  // step.
  return {Node::kTypeName, isOfClass<Node>, {text<Node, &Node::getText, &Node::setText>(u"text")}};
}

template <class Node>
MetadataElement textInLanguage() {
  return {Node::kTypeName,
          isOfClass<Node>,
          {text<Node, &Node::getText, &Node::setText>(u"text"),
           text<Node, &Node::getLanguage, &Node::setLanguage>(u"language")}};
}

// Height before width, as both size elements write them.
template <class Node>
MetadataElement trackSize() {
  // Braces are evaluated and stored from left to right, so the attributes stay in the order listed
  // here, which is the order they are written in.
  return {Node::kTypeName,
          isOfClass<Node>,
          {trackID<Node>(), integer<Node, &Node::getHeight, &Node::setHeight>(u"height"),
           integer<Node, &Node::getWidth, &Node::setWidth>(u"width")}};
}

MetadataAttribute quantizerDistribution() {
  // Form is Text although the field holds numbers: the reader hands over the whole list as one
  // text, and the lambdas do the conversion.
  return {u"quantizerDistribution",
          Form::Text,
          false,
          nullptr,
          [](MenuNode& node, std::u16string_view value) {
            // The setter gets a pointer and a count, so the vector is kept in a local that lives
            // until the call returns. An empty text gives a count of 0.
            const std::vector<uint16_t> values = parseQuantizerList(value);
            static_cast<QuantizerMetaData&>(node).setDistribution(values.data(), static_cast<uint32_t>(values.size()));
          },
          [](const MenuNode& node) {
            return formatQuantizerList(static_cast<const QuantizerMetaData&>(node).getValues());
          }};
}

std::vector<MetadataElement> makeElements() {
  using CodecInfo = CodecInfoMetaData;
  using CodecSettings = CodecSettingsMetaData;
  using Creator = CreatorMetaData;
  using FrameRate = FrameRateMetaData;
  using FrameType = FrameTypeMetaData;
  using InputSource = InputSourceMetaData;
  using Runtime = RuntimeMetaData;
  // Each entry is name, class check, attributes. Moving an attribute within its entry changes the
  // order in the written file.
  return {
      textOnly<CertLevelMetaData>(),
      {CodecInfo::kTypeName,
       isOfClass<CodecInfo>,
       {trackID<CodecInfo>(), text<CodecInfo, &CodecInfo::getName, &CodecInfo::setName>(u"name"),
        text<CodecInfo, &CodecInfo::getCodecVersion, &CodecInfo::setCodecVersion>(u"codecVersion")}},
      {CodecSettings::kTypeName,
       isOfClass<CodecSettings>,
       {trackID<CodecSettings>(),
        text<CodecSettings, &CodecSettings::getSettings, &CodecSettings::setSettings>(u"settings"),
        integer<CodecSettings, &CodecSettings::getPass, &CodecSettings::setPass>(u"pass")}},
      {Creator::kTypeName,
       isOfClass<Creator>,
       {text<Creator, &Creator::getName, &Creator::setName>(u"name"),
        text<Creator, &Creator::getRole, &Creator::setRole>(u"role"),
        text<Creator, &Creator::getCharacter, &Creator::setCharacter>(u"character")}},
      textOnly<CreatorToolMetaData>(),
      textOnly<EncoderNameMetaData>(),
      textOnly<EncoderURIMetaData>(),
      textOnly<FileIDMetaData>(),
      {FrameRate::kTypeName,
       isOfClass<FrameRate>,
       {trackID<FrameRate>(), integer<FrameRate, &FrameRate::getRate, &FrameRate::setRate>(u"rate"),
        integer<FrameRate, &FrameRate::getScale, &FrameRate::setScale>(u"scale")}},
      {FrameType::kTypeName,
       isOfClass<FrameType>,
       {trackID<FrameType>(), integer<FrameType, &FrameType::getPass, &FrameType::setPass>(u"pass"),
        integer<FrameType, &FrameType::getNumOfIFrames, &FrameType::setNumOfIFrames>(u"numOfIFrames"),
        integer<FrameType, &FrameType::getNumOfBFrames, &FrameType::setNumOfBFrames>(u"numOfBFrames"),
        integer<FrameType, &FrameType::getNumOfPFrames, &FrameType::setNumOfPFrames>(u"numOfPFrames"),
        integer<FrameType, &FrameType::getNumOfSFrames, &FrameType::setNumOfSFrames>(u"numOfSFrames")}},
      textOnly<GenreMetaData>(),
      {InputSource::kTypeName,
       isOfClass<InputSource>,
       {trackID<InputSource>(), text<InputSource, &InputSource::getText, &InputSource::setText>(u"text")}},
      trackSize<PixelAspectRatioMetaData>(),
      textOnly<PublisherMetaData>(),
      {QuantizerMetaData::kTypeName,
       isOfClass<QuantizerMetaData>,
       {trackID<QuantizerMetaData>(), quantizerDistribution()}},
      textInLanguage<RightsMetaData>(),
      // The only metadata attribute left out when empty.
      {Runtime::kTypeName,
       isOfClass<Runtime>,
       {trackID<Runtime>(true), integer<Runtime, &Runtime::getLength, &Runtime::setLength>(u"length")}},
      textInLanguage<TitleMetaData>(),
      textOnly<TypeMetaData>(),
      trackSize<VideoResolutionMetaData>(),
  };
}

}  // namespace

std::span<const MetadataElement> metadataElements() {
  // Built on the first call and once only, even with several threads. The vector is const and
  // never grows, so spans and element pointers into it stay valid until the program ends.
  static const std::vector<MetadataElement> elements = makeElements();
  return elements;
}

const MetadataElement* findMetadataElement(std::u16string_view name) {
  // A linear search with an exact, case-sensitive comparison, which is enough for so short a
  // table.
  for (const MetadataElement& element : metadataElements())
    if (element.name == name) return &element;
  return nullptr;
}

std::vector<uint16_t> parseQuantizerList(std::u16string_view text) {
  std::vector<uint16_t> values;
  // Without this test the loop would add one value for the empty text, because it stores a piece
  // before it looks for the end.
  if (text.empty()) return values;
  for (size_t start = 0;;) {
    // For "5," the second round starts at the end of the text: find returns npos, substr gives an
    // empty piece, and the list gets two values.
    const size_t comma = text.find(u',', start);
    const std::u16string_view piece =
        text.substr(start, comma == std::u16string_view::npos ? text.npos : comma - start);
    // The list holds 16-bit values; a piece outside that range keeps its low 16 bits.
    values.push_back(static_cast<uint16_t>(static_cast<uint32_t>(wstringToInt(piece)) & 0xFFFFu));
    // The last piece has no comma behind it, so the loop can end only after that piece was stored.
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  return values;
}

std::u16string formatQuantizerList(const std::vector<uint16_t>& values) {
  std::u16string text;
  for (size_t i = 0; i < values.size(); ++i) {
    // The separator goes before every value but the first, so {2, 3} gives "2, 3" and an empty
    // list gives the empty text that parseQuantizerList reads back as empty.
    if (i > 0) text += u", ";
    text += intToWString(values[i]);
  }
  return text;
}
